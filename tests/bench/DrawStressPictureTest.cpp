// The per-draw benchmark's contenders must draw the same picture, or their times compare different work:
// each one's window is looked at on a private X server, and every quad of the grid must be where the
// benchmark puts it, with black between the quads.
#include "player/ChildProcess.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorask::player {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kDraws = 100;

struct Contender {
    const char* name;
    std::vector<std::string> command;
    const char* title;
};

void PrintTo(const Contender& contender, std::ostream* out) {
    *out << contender.name;
}

// Where quad i of kDraws has its centre in an 800 by 600 client area (the benchmark's grid, in
// normalised device coordinates, y up).
struct Point {
    int x, y;
};
Point QuadCentre(unsigned i) {
    const unsigned side = static_cast<unsigned>(std::sqrt(double(kDraws))) + 1;
    const double x = -0.98 + 1.96 * (i % side) / side;
    const double y = -0.98 + 1.96 * (i / side % side) / side;
    return {static_cast<int>(std::lround((x + 1.0) * 400.0)),
            static_cast<int>(std::lround((1.0 - y) * 300.0))};
}

bool Blue(const Rgb& pixel) {
    return pixel.blue > 150 && pixel.blue > pixel.red + 80;
}

bool Black(const Rgb& pixel) {
    return pixel.red + pixel.green + pixel.blue < 24;
}

class DrawStressPicture : public testing::TestWithParam<Contender> {};

TEST_P(DrawStressPicture, EveryQuadIsOnTheGridWithBlackBetween) {
    XServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    const Contender& contender = GetParam();
    ChildProcess program(contender.command, VORASK_BENCH_DIRECTORY,
                         {{"DISPLAY", server.DisplayName()},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"ASAN_OPTIONS", "detect_leaks=0"}});
    const auto window = server.WaitForWindow(contender.title, 20s);
    ASSERT_TRUE(window) << contender.name << " showed no window; stderr:\n" << program.Stderr();
    // A window shows the server's white until its first frame is presented; after that every frame is the
    // same picture, cleared to black: once one shows and two captures agree, it is the one to look at.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Black(server.Capture(server.ClientGeometry(*window)).At(400, 2)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    const auto shot = server.SettledCapture(*window, 20s);
    program.Kill();
    ASSERT_TRUE(shot) << contender.name << " never showed a settled frame; stderr:\n" << program.Stderr();
    ASSERT_EQ(shot->Width(), 800);
    ASSERT_EQ(shot->Height(), 600);

    int misplaced = 0;
    for (unsigned i = 0; i < kDraws; ++i) {
        const Point centre = QuadCentre(i);
        // The quad is 8 by 6 pixels; 12 pixels right of its centre is between quads.
        const Rgb inside = shot->At(centre.x, centre.y);
        const Rgb beside = shot->At(centre.x + 12, centre.y);
        if (!Blue(inside) || !Black(beside)) {
            ADD_FAILURE() << contender.name << ": quad " << i << " at (" << centre.x << ", " << centre.y
                          << ") is (" << inside.red << ", " << inside.green << ", " << inside.blue
                          << "), beside it (" << beside.red << ", " << beside.green << ", " << beside.blue
                          << ")";
            if (++misplaced == 5) {
                break;
            }
        }
    }
    if (misplaced != 0) {
        shot->Save(testing::TempDir() + "draw-stress-" + contender.name + ".ppm");
    }
}

// Enough frames that each runs until the test has looked at it.
const std::string kFrames = "1000000";
const std::string kOutput = "/dev/null";

INSTANTIATE_TEST_SUITE_P(
    Contenders, DrawStressPicture,
    testing::Values(Contender{"table",
                              {VORASK_DRAW_STRESS, std::to_string(kDraws), "table", kFrames,
                               VORASK_DATA_DIRECTORY, kOutput},
                              "vorask draw stress"},
                    Contender{"registers",
                              {VORASK_DRAW_STRESS, std::to_string(kDraws), "registers", kFrames,
                               VORASK_DATA_DIRECTORY, kOutput},
                              "vorask draw stress"},
                    Contender{"floor",
                              {VORASK_GL_FLOOR, "draws", std::to_string(kDraws), kFrames, kOutput},
                              "Brindel's VORASK Game"}),
    [](const testing::TestParamInfo<Contender>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorask::player

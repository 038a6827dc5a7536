// The per-draw benchmark's contenders must draw the same picture, or their times compare different work:
// each one's window is looked at on a private X server, and every quad of the grid must be where the
// benchmark puts it, with black between the quads.
#include "player/ChildProcess.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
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
    const char* directory = VORASK_BENCH_DIRECTORY; // where it runs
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

// The contender's picture, on a server of its own, once it has settled.
std::optional<Screenshot> Picture(const Contender& contender) {
    XServer server;
    if (!server.Running()) {
        ADD_FAILURE() << server.Error();
        return std::nullopt;
    }
    ChildProcess program(contender.command, contender.directory,
                         {{"DISPLAY", server.DisplayName()},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"ASAN_OPTIONS", "detect_leaks=0"}});
    const auto window = server.WaitForWindow(contender.title, 20s);
    if (!window) {
        ADD_FAILURE() << contender.name << " showed no window; stderr:\n" << program.Stderr();
        return std::nullopt;
    }
    // A window shows the server's white until its first frame is presented; after that every frame is the
    // same picture, cleared to black: once one shows and two captures agree, it is the one to look at.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Black(server.Capture(server.ClientGeometry(*window)).At(400, 2)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    auto shot = server.SettledCapture(*window, 20s);
    program.Kill();
    if (!shot || shot->Width() != 800 || shot->Height() != 600) {
        ADD_FAILURE() << contender.name << " never showed a settled 800 by 600 frame; stderr:\n"
                      << program.Stderr();
        return std::nullopt;
    }
    return shot;
}

class DrawStressPicture : public testing::TestWithParam<Contender> {};

TEST_P(DrawStressPicture, EveryQuadIsOnTheGridWithBlackBetween) {
    const Contender& contender = GetParam();
    const auto shot = Picture(contender);
    ASSERT_TRUE(shot);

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

const Contender kTable{
    "table",
    {VORASK_DRAW_STRESS, std::to_string(kDraws), "table", kFrames, VORASK_DATA_DIRECTORY, kOutput},
    "vorask draw stress"};
const Contender kRegisters{
    "registers",
    {VORASK_DRAW_STRESS, std::to_string(kDraws), "registers", kFrames, VORASK_DATA_DIRECTORY, kOutput},
    "vorask draw stress"};
const Contender kFloor{
    "floor", {VORASK_GL_FLOOR, "draws", std::to_string(kDraws), kFrames, kOutput}, "Brindel's VORASK Game"};

INSTANTIATE_TEST_SUITE_P(Contenders, DrawStressPicture, testing::Values(kTable, kRegisters, kFloor),
                         [](const testing::TestParamInfo<Contender>& info) {
                             return std::string(info.param.name);
                         });

// The pixels of two pictures that differ by more than a little, saving both when any do.
int Differing(const Screenshot& ours, const Screenshot& floor, const std::string& name) {
    int differing = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const Rgb a = ours.At(x, y), b = floor.At(x, y);
            differing +=
                std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 24;
        }
    }
    if (differing != 0) {
        ours.Save(testing::TempDir() + name + "-ours.ppm");
        floor.Save(testing::TempDir() + name + "-floor.ppm");
    }
    return differing;
}

// Pixel for pixel: the floor must cover what our layer covers (Direct3D's pixel centres and its ties on
// edges), or llvmpipe bins other triangles for it and the instructions a draw compare different work.
TEST(DrawStressPictures, TheFloorCoversThePixelsOurLayerCovers) {
    const auto ours = Picture(kTable);
    const auto floor = Picture(kFloor);
    ASSERT_TRUE(ours && floor);
    EXPECT_EQ(Differing(*ours, *floor, "draw-stress"), 0)
        << "pixels that differ between our layer's grid and the floor's";
}

// The fixed scene likewise, from the program itself and from the floor's scene: a few pixels on the
// spheres' rims may round the other way (30 of 480,000 when this was written; half a pixel off, 24,631).
TEST(DrawStressPictures, TheFloorDrawsTheSceneTheProgramDraws) {
    const char* application = VORASK_APPLICATION_DIRECTORY;
    const auto ours = Picture({"program", {VORASK_GAME}, "Brindel's VORASK Game", application});
    const auto floor =
        Picture({"floor scene", {VORASK_GL_FLOOR, "scene", "data"}, "Brindel's VORASK Game", application});
    ASSERT_TRUE(ours && floor);
    EXPECT_LE(Differing(*ours, *floor, "scene"), 240) << "pixels that differ, of 480,000";
}

} // namespace
} // namespace vorask::player

// The native build against the Windows build under Wine: the same early frame of the fixed scene from
// both, compared pixel by pixel. Wine draws it through its own Direct3D 9 on the same OpenGL, so this is
// how our Direct3D 9 layer shows that it draws what a Direct3D 9 implementation draws.
#include "player/ChildProcess.h"
#include "player/Wait.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vorask::player {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Brindel's VORASK Game";

// The scene's frame once it has settled, from a program started by command in directory.
std::optional<Screenshot> Frame(XServer& server, const std::vector<std::string>& command,
                                const std::string& directory, const Environment& environment) {
    ChildProcess game(command, directory, environment);
    const auto window = server.WaitForWindow(kTitle, kStartTimeout);
    if (!window) {
        ADD_FAILURE() << command.back() << " showed no window in " << kStartTimeout.count() << " s; stderr:\n"
                      << game.Stderr();
        return std::nullopt;
    }
    // The steerable sphere at the centre of an 800 by 600 client area says the scene is being drawn (under
    // Wine the client area becomes a window of its own once the device exists).
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto sceneShows = [&] {
        const Rectangle area = server.ClientGeometry(*window);
        if (area.width != 800) {
            return false;
        }
        const Screenshot shot = server.Capture(area);
        const Rgb centre = shot.At(400, 300);
        const Rgb sky = shot.At(400, 100);
        return centre.blue > 100 && centre.blue > centre.red + 60 && centre.blue > centre.green + 50 &&
               sky.red + sky.green + sky.blue < 10;
    };
    while (!sceneShows() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    // Nothing moves in the scene: the first frame that stays is the one to compare.
    auto shot = sceneShows() ? server.SettledCapture(*window, 20s) : std::nullopt;
    if (!shot) {
        ADD_FAILURE() << command.back() << " never showed a settled frame; stderr:\n" << game.Stderr();
    }
    game.Kill();
    EXPECT_TRUE(server.WaitUntilGone(kTitle, 10s)) << command.back() << "'s window stayed after it was ended";
    return shot;
}

TEST(CompareBuilds, TheSameEarlyFrameFromBothBuildsAgreesPixelByPixel) {
    XServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    Environment environment = {{"DISPLAY", server.DisplayName()},       {"WAYLAND_DISPLAY", std::nullopt},
                               {"WINEPREFIX", VORASK_WINE_PREFIX},      {"WINEDEBUG", "-all"},
                               {"WINEDLLOVERRIDES", "mscoree,mshtml="}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    const auto native = Frame(server, {VORASK_EXECUTABLE}, VORASK_APPLICATION_DIRECTORY, environment);
    const auto windows =
        Frame(server, {"wine", VORASK_WINDOWS_PACKAGE "/vorask.exe"}, VORASK_WINDOWS_PACKAGE, environment);
    ASSERT_TRUE(native && windows);
    ASSERT_EQ(native->Width(), windows->Width());
    ASSERT_EQ(native->Height(), windows->Height());

    // A channel may differ by a few steps (rounding in two rasterizer set-ups); a pixel that differs by
    // more counts as different, and only a thin edge of such pixels is allowed (antialiasing-free
    // silhouettes may round one pixel either way).
    constexpr int kChannelTolerance = 8;
    constexpr double kMostDifferentPixels = 0.005;
    std::vector<std::uint32_t> difference(static_cast<std::size_t>(native->Width() * native->Height()));
    int largest = 0;
    double total = 0;
    long different = 0, within1 = 0, within2 = 0;
    for (int y = 0; y < native->Height(); ++y) {
        for (int x = 0; x < native->Width(); ++x) {
            const Rgb a = native->At(x, y);
            const Rgb b = windows->At(x, y);
            const int d =
                std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            largest = std::max(largest, d);
            total += d;
            different += d > kChannelTolerance ? 1 : 0;
            within1 += d <= 1 ? 1 : 0;
            within2 += d <= 2 ? 1 : 0;
            const auto shade = static_cast<std::uint32_t>(std::min(255, d * 8));
            difference[static_cast<std::size_t>(y * native->Width() + x)] = shade << 16 | shade << 8 | shade;
        }
    }
    const double pixels = static_cast<double>(native->Width()) * native->Height();
    std::printf(
        "largest channel difference %d, mean %.3f, pixels beyond %d: %ld (%.3f%%), within 1/255: %.3f%%, "
        "within 2/255: %.3f%%\n",
        largest, total / pixels, kChannelTolerance, different,
        100.0 * static_cast<double>(different) / pixels, 100.0 * static_cast<double>(within1) / pixels,
        100.0 * static_cast<double>(within2) / pixels);
    if (std::getenv("VORASK_KEEP_FRAMES") != nullptr) {
        const std::string folder = testing::TempDir();
        native->Save(folder + "/builds-native.ppm");
        windows->Save(folder + "/builds-windows.ppm");
    }
    if (static_cast<double>(different) / pixels > kMostDifferentPixels) {
        const std::string folder = testing::TempDir();
        Screenshot(native->Width(), native->Height(), difference).Save(folder + "/builds-difference.ppm");
        native->Save(folder + "/builds-native.ppm");
        windows->Save(folder + "/builds-windows.ppm");
        ADD_FAILURE() << different << " pixels differ by more than " << kChannelTolerance
                      << "; the difference image is in " << folder << "/builds-difference.ppm";
    }
}

} // namespace
} // namespace vorask::player

// The native build's picture of a scene, for the browser tests to compare the web build's with: starts the
// program on a private Xvfb from a folder holding data/ (the program's own by default), with the frame
// probe, waits until it has presented its first frame and the picture has settled, and saves the client
// area as a PPM file.
//   vorask_native_frame OUTPUT.ppm [FOLDER]
#include "player/ChildProcess.h"
#include "player/Wait.h"
#include "player/XServer.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int count, char** arguments) {
    using namespace vorask::player;
    using namespace std::chrono_literals;
    if (count != 2 && count != 3) {
        std::fprintf(stderr, "usage: vorask_native_frame OUTPUT.ppm [FOLDER]\n");
        return 1;
    }
    const std::string folder = count == 3 ? arguments[2] : VORASK_APPLICATION_DIRECTORY;
    XServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "vorask_native_frame: no private X server could be started\n");
        return 1;
    }
    ChildProcess game({VORASK_EXECUTABLE}, folder,
                      {{"DISPLAY", server.DisplayName()},
                       {"WAYLAND_DISPLAY", std::nullopt},
                       {"LD_PRELOAD", VORASK_FRAME_PROBE},
                       {"VORASK_PROBE_FRAMES", "1000000000"},
                       {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}});
    const auto window = server.WaitForWindow("Brindel's VORASK Game", kStartTimeout);
    if (!window) {
        std::fprintf(stderr, "vorask_native_frame: the window never opened; stderr:\n%s\n",
                     game.Stderr().c_str());
        return 1;
    }
    // The probe says on standard error when the first frame has been presented.
    const bool presented = WaitFor(
        [&] {
            return server.ClientGeometry(*window).width == 800 &&
                   game.Stderr().find("first-frame-ns") != std::string::npos;
        },
        20s);
    const auto settled = presented ? server.SettledCapture(*window, 10s) : std::nullopt;
    game.Kill();
    if (!settled) {
        std::fprintf(stderr, "vorask_native_frame: %s; stderr:\n%s\n",
                     presented ? "the picture never settled" : "no frame was presented",
                     game.Stderr().c_str());
        return 1;
    }
    return settled->Save(arguments[1]) ? 0 : 1;
}

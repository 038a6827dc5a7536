// The native build's picture of the fixed scene, for the browser tests to compare the web build's with:
// starts the program on a private Xvfb from the folder holding data/, waits until the steerable sphere
// shows at the centre and the picture has settled, and saves the client area as a PPM file.
//   vorask_native_frame OUTPUT.ppm
#include "player/ChildProcess.h"
#include "player/XServer.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int count, char** arguments) {
    using namespace vorask::player;
    using namespace std::chrono_literals;
    if (count != 2) {
        std::fprintf(stderr, "usage: vorask_native_frame OUTPUT.ppm\n");
        return 1;
    }
    XServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "vorask_native_frame: no private X server could be started\n");
        return 1;
    }
    ChildProcess game({VORASK_EXECUTABLE}, VORASK_APPLICATION_DIRECTORY,
                      {{"DISPLAY", server.DisplayName()}, {"WAYLAND_DISPLAY", std::nullopt}});
    const auto window = server.WaitForWindow("Brindel's VORASK Game", 20s);
    if (!window) {
        std::fprintf(stderr, "vorask_native_frame: the window never opened; stderr:\n%s\n",
                     game.Stderr().c_str());
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const Rectangle area = server.ClientGeometry(*window);
        const Rgb centre = server.Capture({area.x + 400, area.y + 300, 1, 1}).At(0, 0);
        if (area.width == 800 && centre.blue > 100 && centre.blue > centre.red + 60) {
            const auto settled = server.SettledCapture(*window, 5s);
            if (!settled) {
                break;
            }
            settled->Save(arguments[1]);
            game.Kill();
            return 0;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::fprintf(stderr, "vorask_native_frame: the scene never showed; stderr:\n%s\n", game.Stderr().c_str());
    game.Kill();
    return 1;
}

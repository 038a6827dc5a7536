// Measures, as a person would see it, how long a build takes from its start to showing the fixed scene:
// the time from starting the command until the centre of its window shows the steerable blue sphere.
// The same measure serves the native build and the Windows build under Wine, side by side.
//   vorask_first_picture RUNS DIRECTORY COMMAND...   prints the median and every run, in milliseconds
#include "player/ChildProcess.h"
#include "player/XServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int count, char** arguments) {
    using namespace vorask::player;
    using Clock = std::chrono::steady_clock;
    if (count < 4) {
        std::fprintf(stderr, "usage: vorask_first_picture RUNS DIRECTORY COMMAND...\n");
        return 1;
    }
    const int runs = std::atoi(arguments[1]);
    const std::string directory = arguments[2];
    const std::vector<std::string> command(arguments + 3, arguments + count);
    XServer server;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        ChildProcess game(command, directory,
                          {{"DISPLAY", server.DisplayName()}, {"WAYLAND_DISPLAY", std::nullopt}});
        double elapsed = -1;
        while (Clock::now() - start < std::chrono::seconds(30)) {
            if (const auto window =
                    server.WaitForWindow("Brindel's VORASK Game", std::chrono::milliseconds(0))) {
                const Rectangle area = server.ClientGeometry(*window);
                if (area.width == 800) {
                    const Rgb centre = server.Capture({area.x + 400, area.y + 300, 1, 1}).At(0, 0);
                    if (centre.blue > 100 && centre.blue > centre.red + 60) {
                        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                        break;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        game.Kill();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (elapsed < 0) {
            std::fprintf(stderr, "run %d showed no scene within 30 s\n", run);
            return 1;
        }
        times.push_back(elapsed);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("median %.0f ms over %d runs (all:", sorted[sorted.size() / 2], runs);
    for (double time : times) {
        std::printf(" %.0f", time);
    }
    std::printf(")\n");
    return 0;
}

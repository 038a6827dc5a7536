// Starting SDL's video subsystem on a real display.
#include "platform/sdl/SdlPlatform.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorask::sdl {

namespace {

// Whether the Wayland compositor announces a seat (keyboard and pointer), or cannot be asked. SDL 2.26's
// Wayland driver crashes on a compositor without one (a headless one), and no key could reach the game.
bool CompositorHasASeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return true; // no compositor to ask: SDL says why it cannot use it
    }
    bool seat = false;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0) {
                *static_cast<bool*>(data) = true;
            }
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat;
}

// The drivers SDL tries, in order: the user's choice, or X11 and, where a compositor is announced, Wayland
// after it (so X11 users see no complaint of Wayland's). Wayland is left out where it would be tried and
// its compositor has no seat (seatless then says so); empty when nothing is left.
std::string VideoDrivers(bool& seatless) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string list = asked != nullptr                            ? asked
                             : std::getenv("WAYLAND_DISPLAY") != nullptr ? "x11,wayland"
                                                                         : "x11";
    const bool x11Works = std::getenv("DISPLAY") != nullptr;
    std::string drivers;
    bool x11Before = false;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string driver = list.substr(start, end - start);
        start = end + 1;
        if (driver == "wayland" && !(x11Before && x11Works) && !CompositorHasASeat()) {
            seatless = true;
            continue;
        }
        x11Before = x11Before || driver == "x11";
        drivers += (drivers.empty() ? "" : ",") + driver;
    }
    return drivers;
}

} // namespace

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    // Ctrl+C and SIGTERM end the process as for any program; SDL would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display SDL would fall back to a driver that draws nowhere and report success.
    bool seatless = false;
    const std::string drivers = VideoDrivers(seatless);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    if (drivers.empty() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (seatless) {
            const char* name = std::getenv("WAYLAND_DISPLAY");
            SDL_SetError("the Wayland compositor %s has no seat: no keyboard reaches its windows",
                         name != nullptr ? name : "wayland-0");
        }
        FailWithSdlError("No display could be opened: set DISPLAY (X11) or WAYLAND_DISPLAY");
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
        std::strcmp(driver, "evdev") == 0) {
        SDL_SetError("video driver '%s' shows nothing", driver ? driver : "none");
        FailWithSdlError("No display could be opened: set DISPLAY (X11) or WAYLAND_DISPLAY");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (std::strcmp(driver, "x11") == 0) {
        WatchDisplayConnection();
    }
    // SDL stays initialised until the process ends, which closes the display connection. Shutting it
    // down at exit would unload the GL driver while its allocations are live, and leak checkers would
    // then report them without names.
    return true;
}

} // namespace vorask::sdl

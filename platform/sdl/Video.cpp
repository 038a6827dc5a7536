// Starting SDL's video subsystem on a real display.
#include "platform/sdl/SdlPlatform.h"

#include <cstdlib>
#include <cstring>

namespace vorask::sdl {

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    // Ctrl+C and SIGTERM end the process as for any program; SDL would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display SDL would fall back to a driver that draws nowhere and report success. Wayland
    // is tried only where a compositor is announced, so X11 users see no complaint of Wayland's.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") != nullptr ? "x11,wayland" : "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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

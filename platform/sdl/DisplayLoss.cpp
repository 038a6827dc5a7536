// What the program does when its display goes away under it. On X11 (the X server ends, or closes the
// connection) Xlib calls its I/O error handler, which must not return. On Wayland nothing calls the
// program: SDL's swap would wait for a compositor that is gone, so the message pump asks the connection
// each time whether it has failed. Xlib's own prints a line and exits
// with status 1, the status of a player's quit; this one says what happened, in the program's words, and
// ends the process with status 255, as a run that could not go on. And when another client destroys one of
// its windows: the first error naming that window ends the program quietly with status 0 (SdlPlatform.h).
#include "platform/sdl/SdlPlatform.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client-core.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vorask::sdl {

namespace {

[[noreturn]] void EndForTheLostDisplay(const char* name, const char* server) {
    std::fprintf(stderr,
                 "Brindel's VORASK Game: the connection to the display %s is lost (the %s ended or closed "
                 "it); the program ends.\n",
                 name, server);
    std::fflush(stderr);
    _exit(kDisplayLostStatus);
}

int OnDisplayLost(Display* display) {
    EndForTheLostDisplay(display != nullptr ? DisplayString(display) : "", "X server");
}

// SDL's Wayland connection, once a window has shown that SDL runs on Wayland.
wl_display* s_wayland = nullptr;

// The program's X windows, while they are its own to destroy. Xlib calls the handler on the thread that
// made the failing call, which is the one that creates and destroys windows.
std::array<unsigned long, 32> s_watched{};
XErrorHandler s_previousErrorHandler = nullptr;
// The layer's helper connection, whose errors are expected (BoxPlacement). Set before its thread starts and
// cleared after it ends, so the handler only reads it meanwhile.
Display* s_quiet = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        for (const auto& watched : s_watched) {
            if (watched != 0 && watched == error->resourceid) {
                _exit(0); // the window was destroyed from outside: the program ends as a closed window does
            }
        }
    }
    if (s_quiet != nullptr && display == s_quiet) {
        return 0;
    }
    return s_previousErrorHandler != nullptr ? s_previousErrorHandler(display, error) : 0;
}

} // namespace

void WatchDisplayConnection() {
    XSetIOErrorHandler(OnDisplayLost);
    s_previousErrorHandler = XSetErrorHandler(OnXError);
}

unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
                   info.subsystem == SDL_SYSWM_X11
               ? info.info.x11.window
               : 0;
}

void IgnoreXErrorsOf(Display* display) {
    s_quiet = display;
}

void WatchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return;
    }
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        s_wayland = info.info.wl.display;
        return;
    }
    const unsigned long id = info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
    for (unsigned long& watched : s_watched) {
        if (id != 0 && (watched == 0 || watched == id)) {
            watched = id;
            return;
        }
    }
}

void UnwatchWindow(SDL_Window* window) {
    const unsigned long id = XWindowOf(window);
    for (unsigned long& watched : s_watched) {
        if (id != 0 && watched == id) {
            watched = 0;
        }
    }
}

void CheckDisplayConnection() {
    if (s_wayland != nullptr && wl_display_get_error(s_wayland) != 0) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        EndForTheLostDisplay(name != nullptr ? name : "wayland-0", "compositor");
    }
}

} // namespace vorask::sdl

// What the program does when its X display goes away under it (the X server ends, or closes the
// connection): Xlib calls its I/O error handler, which must not return. Xlib's own prints a line and exits
// with status 1, the status of a player's quit; this one says what happened, in the program's words, and
// ends the process with status 255, as a run that could not go on. And when another client destroys one of
// its windows: the errors naming that window mark it gone (SdlPlatform.h) instead of Xlib's dump and exit.
#include "platform/sdl/SdlPlatform.h"

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace vorask::sdl {

namespace {

int OnDisplayLost(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : "";
    std::fprintf(stderr,
                 "Brindel's VORASK Game: the connection to the display %s is lost (the X server ended "
                 "or closed it); the program ends.\n",
                 name);
    std::fflush(stderr);
    _exit(kDisplayLostStatus);
}

// The program's X windows, and whether an X error has named each as gone. A handful at most: the slots of
// windows destroyed stay taken, as late errors about them may still arrive.
struct Watched {
    std::atomic<unsigned long> id{0};
    std::atomic<bool> gone{false};
};
std::array<Watched, 32> s_watched;
XErrorHandler s_previousErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        for (Watched& watched : s_watched) {
            if (watched.id != 0 && watched.id == error->resourceid) {
                watched.gone = true;
                return 0;
            }
        }
    }
    return s_previousErrorHandler != nullptr ? s_previousErrorHandler(display, error) : 0;
}

} // namespace

void WatchDisplayConnection() {
    XSetIOErrorHandler(OnDisplayLost);
    s_previousErrorHandler = XSetErrorHandler(OnXError);
}

void WatchXWindow(unsigned long xWindow) {
    for (Watched& watched : s_watched) {
        unsigned long free = 0;
        if (watched.id == xWindow || watched.id.compare_exchange_strong(free, xWindow)) {
            watched.gone = false;
            return;
        }
    }
}

bool XWindowGone(unsigned long xWindow) {
    for (const Watched& watched : s_watched) {
        if (watched.id == xWindow) {
            return watched.gone;
        }
    }
    return false;
}

} // namespace vorask::sdl

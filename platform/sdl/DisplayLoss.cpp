// What the program does when its X display goes away under it (the X server ends, or closes the
// connection): Xlib calls its I/O error handler, which must not return. Xlib's own prints a line and exits
// with status 1, the status of a player's quit; this one says what happened, in the program's words, and
// ends the process with status 255, as a run that could not go on.
#include "platform/sdl/SdlPlatform.h"

#include <X11/Xlib.h>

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

} // namespace

void WatchDisplayConnection() {
    XSetIOErrorHandler(OnDisplayLost);
}

} // namespace vorask::sdl

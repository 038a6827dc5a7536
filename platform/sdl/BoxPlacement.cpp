// A message box on an X display without a window manager. SDL places its box from the owner's position
// counted twice, a third of the way down, and nobody gives it the keyboard, so Return cannot answer it.
// While the box is up, a thread with a connection of its own waits for the box's window (a top-level
// window mapped transient for the owner), centres it on the owner and gives it the input focus, as a window
// manager would; when the box is gone the window that had the keyboard gets it back. Errors on that
// connection (a box or owner gone in between) are ignored by the layer's X error handler.
//
// SDL shows its X11 box from a forked child process. A fork copies only the forking thread, so a lock that
// this thread held at that moment (the allocator's, inside an Xlib call) would stay locked in the child for
// ever and the box never appear: the thread is running before SDL is called, and its Xlib calls and any
// fork of the process take turns.
#include "platform/sdl/SdlPlatform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <future>
#include <mutex>
#include <poll.h>
#include <pthread.h>

namespace vorask::sdl {

namespace {

std::mutex s_xCalls; // held around the thread's Xlib calls, and by a forking thread across its fork

void HoldForFork() {
    s_xCalls.lock();
}

void ReleaseAfterFork() {
    s_xCalls.unlock(); // in the parent and in the child alike: the forking thread is the one that holds it
}

// A window manager that follows the desktop conventions names itself on the root window.
bool HasWindowManager(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &value) == Success &&
                       count == 1;
    if (value != nullptr) {
        XFree(value);
    }
    return named;
}

} // namespace

BoxPlacement::BoxPlacement(SDL_Window* owner) {
    const char* driver = SDL_GetCurrentVideoDriver();
    owner_ = XWindowOf(owner);
    if (owner_ == 0 || driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    if (HasWindowManager(display)) {
        XCloseDisplay(display);
        return;
    }
    static const bool forkGuarded = pthread_atfork(HoldForFork, ReleaseAfterFork, ReleaseAfterFork) == 0;
    if (!forkGuarded) {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
    IgnoreXErrorsOf(display_);
    int revert = 0;
    Window focus = None;
    XGetInputFocus(display_, &focus, &revert);
    previousFocus_ = focus;
    // Listening before the box exists, so its mapping cannot be missed.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    // Running before the constructor returns: the runtime's own setting up of a new thread (its stack, a
    // sanitizer's bookkeeping) takes locks of its own, which SDL's fork must not find held either.
    std::promise<void> running;
    std::future<void> started = running.get_future();
    thread_ = std::thread([this, running = std::move(running)]() mutable {
        running.set_value(); // the promise is the thread's own, so it outlives the call
        PlaceTheBox();
    });
    started.wait();
}

BoxPlacement::~BoxPlacement() {
    if (display_ == nullptr) {
        return;
    }
    stop_ = true;
    thread_.join();
    if (placed_ && previousFocus_ != None && previousFocus_ != PointerRoot) {
        XSetInputFocus(display_, previousFocus_, RevertToPointerRoot, CurrentTime);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
    IgnoreXErrorsOf(nullptr);
}

void BoxPlacement::PlaceTheBox() {
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
        std::unique_lock xCalls(s_xCalls);
        if (XPending(display_) == 0) {
            xCalls.unlock();
            poll(&connection, 1, 20); // woken by the server, or in time to see stop_
            continue;
        }
        XEvent event;
        XNextEvent(display_, &event);
        Window transientFor = None;
        if (event.type != MapNotify ||
            XGetTransientForHint(display_, event.xmap.window, &transientFor) == 0 || transientFor != owner_) {
            continue;
        }
        const Window box = event.xmap.window;
        XWindowAttributes ownerArea{}, boxArea{};
        int ownerX = 0, ownerY = 0;
        Window child = None;
        if (XGetWindowAttributes(display_, owner_, &ownerArea) != 0 &&
            XGetWindowAttributes(display_, box, &boxArea) != 0 &&
            XTranslateCoordinates(display_, owner_, DefaultRootWindow(display_), 0, 0, &ownerX, &ownerY,
                                  &child)) {
            XMoveWindow(display_, box, ownerX + (ownerArea.width - boxArea.width) / 2,
                        ownerY + (ownerArea.height - boxArea.height) / 2);
        }
        XSetInputFocus(display_, box, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        placed_ = true;
        return;
    }
}

} // namespace vorask::sdl

/*
 * Runs a private Xvfb server for a test, looks at its screen over an Xlib connection and sends it
 * input. The constructor starts the server, learns its display number through a pipe and connects;
 * a failure there is kept as text in error_. Looking goes from a title to a window, from the
 * window to a rectangle on the screen, and from that rectangle to a Screenshot of the root
 * window's pixels. Keys and clicks go through xdotool processes pointed at the same display, while
 * close and destroy requests use the connection itself. Several queries answer with an empty
 * result once display_ is null.
 */
#include "player/XServer.h"

#include <X11/Xlib.h>

#include "player/ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorask::player {

Screenshot::Screenshot(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// Pixels lie row by row, each as 0xRRGGBB: in an 800 wide picture At(400, 300) reads index 300 *
// 800 + 400 = 240400, and 0x3264C8 there gives 50, 100, 200. Keep x below the width: at() checks
// only the combined index, so a larger x can land in a later row.
Rgb Screenshot::At(int x, int y) const {
    const std::uint32_t pixel = pixels_.at(static_cast<std::size_t>(y * width_ + x));
    return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

// Writes a binary PPM: a text header with the size and the maximum 255, then three bytes per pixel
// in the order red, green, blue.
bool Screenshot::Save(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
    for (const std::uint32_t pixel : pixels_) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    // fclose writes out what is still buffered, so its result belongs to the answer.
    return std::fclose(file) == 0;
}

namespace {

// Windows come and go while the tests look at them; a request about a vanished one is not a failure.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // Xlib ignores the returned value. Without this handler its default one would end the whole
    // test process at the first such error.
    return 0;
}

} // namespace

XServer::XServer() {
    // The handler is process-wide, not per connection, and has to be in place before the first
    // request.
    XSetErrorHandler(IgnoreXErrors);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        error_ = "no pipe for Xvfb's display number";
        return;
    }
    // Xvfb writes the number of the display it found free to the inherited pipe end.
    serverPid_ = SpawnDetached({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                "1280x1024x24", "-nolisten", "tcp", "-noreset", "-wr"});
    // The parent must drop its copy of the write end, or the read below would never see end of
    // file if Xvfb died without writing a number.
    close(pipeEnds[1]);
    std::string number;
    char c = 0;
    // Blocks until Xvfb has written its number and a newline, so "99\n" becomes display ":99".
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipeEnds[0]);
    if (serverPid_ < 0 || number.empty()) {
        error_ = "Xvfb did not start: is the xvfb package installed?";
        return;
    }
    displayName_ = ":" + number;
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
        error_ = "cannot connect to Xvfb on " + displayName_;
    }
}

XServer::~XServer() {
    // The connection is closed while the server still lives; waitpid then reaps the child so that
    // no zombie remains.
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    if (serverPid_ > 0) {
        kill(serverPid_, SIGTERM);
        waitpid(serverPid_, nullptr, 0);
    }
}

namespace {

// A window's title: _NET_WM_NAME (UTF-8), else WM_NAME in whatever encoding it was stored. XFetchName alone
// misses titles not stored as STRING, such as SDL's message boxes.
std::string TitleOf(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. A missing
    // property leaves data null and the older WM_NAME is tried.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) {
            return title;
        }
    }
    XTextProperty property{};
    if (XGetWMName(display, window, &property) && property.value != nullptr) {
        std::string title(reinterpret_cast<char*>(property.value), property.nitems);
        XFree(property.value);
        return title;
    }
    return {};
}

} // namespace

// Searches depth first below parent, which is not itself tested. A child that doesn't match, or
// matches but isn't viewable, still has its own children searched. A window that vanishes
// meanwhile makes XQueryTree fail and counts as having no match.
std::optional<Window> XServer::Find(Window parent, const std::string& title) {
    if (display_ == nullptr) {
        return std::nullopt;
    }
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &parentOfParent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (TitleOf(display_, children[i]) == title &&
            XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (!found) {
            found = Find(children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Looks before it checks the deadline, so even a zero timeout gets one search. The connection must
// be open, as DefaultRootWindow reads display_ before Find can test it.
std::optional<Window> XServer::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto window = Find(DefaultRootWindow(display_), title)) {
            return window;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Only viewable windows count, so an unmapped one is reported as not existing.
bool XServer::WindowExists(const std::string& title) {
    return Find(DefaultRootWindow(display_), title).has_value();
}

Rectangle XServer::Geometry(Window window) {
    if (display_ == nullptr) {
        return {};
    }
    XWindowAttributes attributes{};
    // For a vanished window the zeroed attributes remain, and Capture answers the empty size with
    // its single white pixel.
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // Attributes give a position relative to the parent; translating the window's origin to the
    // root gives screen coordinates, which Capture and Click use.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// A window with exactly one child is taken as a frame around it, and the child is measured; with
// none or several the window itself is.
Rectangle XServer::ClientGeometry(Window window) {
    if (display_ == nullptr) {
        return {};
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window client = window;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) && count == 1) {
        client = children[0];
    }
    if (children != nullptr) {
        XFree(children);
    }
    return Geometry(client);
}

Screenshot XServer::Capture(const Rectangle& area) {
    if (display_ == nullptr || area.width <= 0 || area.height <= 0) {
        return Screenshot(1, 1, {0xFFFFFF}); // white: never taken for anything the program drew
    }
    // The root window's pixels are what the screen shows, overlapping windows included.
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(area.width * area.height));
    // Without an image, as when the area reaches beyond the screen, the picture keeps its size and
    // stays black.
    if (image != nullptr) {
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                pixels[static_cast<std::size_t>(y * area.width + x)] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
    }
    return Screenshot(area.width, area.height, std::move(pixels));
}

// The connection goes first, because Xlib ends the process when it uses one whose server has died.
// Resetting both members keeps the destructor from closing or signalling again.
void XServer::Kill() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (serverPid_ > 0) {
        kill(serverPid_, SIGKILL);
        waitpid(serverPid_, nullptr, 0);
        serverPid_ = -1;
    }
}

// Settled means that two captures 60 ms apart are the same. The geometry is read anew each time,
// so a window that is still moving or resizing is followed.
std::optional<Screenshot> XServer::SettledCapture(Window window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Screenshot last = Capture(ClientGeometry(window));
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Screenshot next = Capture(ClientGeometry(window));
        if (next.SameAs(last)) {
            return next;
        }
        last = std::move(next);
    }
    return std::nullopt;
}

bool XServer::WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (WindowExists(title)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void XServer::DestroyFromOutside(Window window) {
    if (display_ != nullptr) {
        XDestroyWindow(display_, window);
        // Waits until the server has handled the request, so a search made afterwards no longer
        // finds the window.
        XSync(display_, False);
    }
}

// Sends the message a window manager sends when its close button is pressed. The program decides
// what to do with it, unlike in DestroyFromOutside.
void XServer::RequestClose(Window window) {
    if (display_ == nullptr) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

// With --window xdotool sends a synthetic event straight to that window; SendKeyToFocus instead
// imitates the keyboard, so the server's focus decides who gets the key.
bool XServer::SendKey(Window window, const std::string& key) {
    return RunToCompletion({"xdotool", "key", "--window", std::to_string(window), key},
                           {{"DISPLAY", displayName_}});
}

bool XServer::SendKeyToFocus(const std::string& key) {
    return RunToCompletion({"xdotool", "key", key}, {{"DISPLAY", displayName_}});
}

Window XServer::FocusedWindow() {
    if (display_ == nullptr) {
        return 0;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // PointerRoot means that the focus follows the pointer, so no particular window has it; that
    // is reported as 0, like None.
    return focus == PointerRoot ? 0 : focus;
}

bool XServer::HasChildWindow(Window window) {
    if (display_ == nullptr) {
        return false;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    const bool has = XQueryTree(display_, window, &root, &parent, &children, &count) && count > 0;
    if (children != nullptr) {
        XFree(children);
    }
    return has;
}

// Brackets how long the key was really down, since each xdotool run takes time: the first duration
// is the least, the second the most. With 600 ms asked and 30 ms per run they are about 600 and
// 660 ms. The key is released even if pressing it failed.
XServer::Hold XServer::HoldKey(const std::string& key, std::chrono::milliseconds duration) {
    const auto beforeDown = std::chrono::steady_clock::now();
    const bool down = RunToCompletion({"xdotool", "keydown", key}, {{"DISPLAY", displayName_}});
    const auto afterDown = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(duration);
    const auto beforeUp = std::chrono::steady_clock::now();
    const bool up = RunToCompletion({"xdotool", "keyup", key}, {{"DISPLAY", displayName_}});
    const auto afterUp = std::chrono::steady_clock::now();
    return {down && up, beforeUp - afterDown, afterUp - beforeDown};
}

// Takes screen coordinates; --sync holds the click back until the pointer has moved.
bool XServer::Click(int x, int y) {
    return RunToCompletion(
        {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
        {{"DISPLAY", displayName_}});
}

} // namespace vorask::player

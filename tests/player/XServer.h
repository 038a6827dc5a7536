// A private X server (Xvfb) for tests of the real program, and what a person at its screen can do: find a
// window by title, look at pixels, ask a window to close as a window manager would, type and click.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's display connection; Xlib's macros stay out of the tests

namespace vorask::player {

// An X window id (Xlib's Window).
using Window = unsigned long;

struct Rgb {
    int red, green, blue;
};

struct Rectangle {
    int x, y, width, height; // on the screen
};

// What the screen showed in a rectangle at one moment.
class Screenshot {
public:
    Screenshot(int width, int height, std::vector<std::uint32_t> pixels);
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const; // relative to the rectangle
    bool SameAs(const Screenshot& other) const { return pixels_ == other.pixels_; }
    // Writes a binary PPM, for inspection when a test fails.
    bool Save(const std::string& path) const;

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_; // 0xRRGGBB
};

class XServer {
public:
    // Starts Xvfb on a free display with a white root window, so undrawn areas never pass for black. When it
    // cannot, Running() is false and Error() says why; the queries then find nothing and capture white.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return display_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::string& DisplayName() const { return displayName_; }

    // The first viewable window with this exact title, waiting up to timeout.
    std::optional<Window> WaitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    bool WindowExists(const std::string& title);

    // The window's rectangle on the screen.
    Rectangle Geometry(Window window);
    // Its client area: the window itself, or, where the program draws its own frame around the client area
    // (Wine without a window manager), its one child window.
    Rectangle ClientGeometry(Window window);
    Screenshot Capture(const Rectangle& area);
    // The window's client area once two captures a short while apart agree (the picture has stopped
    // changing), or nothing when it is still changing at the timeout.
    std::optional<Screenshot> SettledCapture(Window window, std::chrono::milliseconds timeout);
    // Waits until no viewable window has this title; false at the timeout.
    bool WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout);

    // Ends the server at once, as a crash would (this side's connection closed first, so only the program's
    // goes down with it); the queries then find nothing.
    void Kill();

    // The window manager's close request: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
    void RequestClose(Window window);
    // Another client destroying the window, as xdotool windowclose does.
    void DestroyFromOutside(Window window);

    // xdotool, on this display: a key sent to a window, a key held for a while, a click on the screen.
    bool SendKey(Window window, const std::string& key);
    bool SendKeyToFocus(const std::string& key);
    // The window that has the keyboard (0 for none, or the pointer's window when the focus follows it).
    Window FocusedWindow();
    // True once the window has a child window of its own (Wine's client window).
    bool HasChildWindow(Window window);
    // How long a key was held, as closely as the outside can tell: at least from the moment its press had
    // reached the server to the moment its release was sent, at most from before the press was sent to
    // after the release had reached the server.
    struct Hold {
        bool sent = false;
        std::chrono::duration<double> shortest{};
        std::chrono::duration<double> longest{};
    };
    Hold HoldKey(const std::string& key, std::chrono::milliseconds duration);
    bool Click(int x, int y);

private:
    std::optional<Window> Find(Window parent, const std::string& title);

    int serverPid_ = -1;
    std::string error_;
    std::string displayName_;
    _XDisplay* display_ = nullptr;
};

} // namespace vorask::player

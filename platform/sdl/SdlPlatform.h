// Internal contract of the Linux layer: what its Win32 services (platform/sdl) share with each other and
// with the Direct3D 9 layer (platform/gl). System code never includes this.
//
// Windows are SDL windows with OpenGL support, identified by handles that are never reused, so a stale
// handle is detected instead of reaching freed memory. Everything runs on the thread that owns the windows.
#pragma once

#include "platform/subset/LastError.h"
#include "platform/subset/Win32Subset.h"

#include <SDL.h>

#include <atomic>
#include <string>
#include <thread>

struct _XDisplay; // Xlib's display connection

namespace vorask::sdl {

// The layer's own error code (platform/subset/LastError.h): SDL or the display failed, and FormatMessageA
// gives the reason SDL reported.
inline constexpr DWORD kSdlErrorCode = kLayerErrorCode;

// Sets kSdlErrorCode with the text "what (SDL: <SDL_GetError()>).\r\n".
void FailWithSdlError(const std::string& what);

// Starts SDL's video on a real display (X11 or Wayland), once. False, after FailWithSdlError, when there
// is no display; SDL's offscreen and dummy drivers are refused, since nobody would see their windows.
bool EnsureVideo();

// The exit status of a run whose display went away under it (-1, as a run that could not go on).
inline constexpr int kDisplayLostStatus = 255;

// From now on, a lost X display connection ends the process at once with kDisplayLostStatus, after one line
// on standard error saying so.
void WatchDisplayConnection();

// From now on, a lost Wayland connection ends the process at the next message pump, as a lost X display
// does (the connection is learnt from the first window, WatchWindow).
void CheckDisplayConnection();

// A window destroyed by another X client (xdotool windowclose, a tool cleaning up) ends the program at the
// first X error that names it, quietly and with status 0, as a closed window ends it: nothing more may be
// drawn into it (the GL driver's threads would write into a drawable that is gone), and the program's
// window has nothing to save. The error handler is installed with WatchDisplayConnection; every other error
// still goes to the handler before it (Xlib's: the error printed, status 1).
// On Wayland, the window only tells which connection CheckDisplayConnection asks.
void WatchWindow(SDL_Window* window);
// The program destroying the window itself: errors about it are no longer another client's doing.
void UnwatchWindow(SDL_Window* window);

// The X window of an SDL window, or 0 for none (null, or not on X11).
unsigned long XWindowOf(SDL_Window* window);

// Errors on this X connection, the layer's one helper connection (BoxPlacement), are ignored rather than
// ending the program: the windows it acts on can go at any moment; null heeds them again. Errors naming a
// watched window still end it quietly.
void IgnoreXErrorsOf(_XDisplay* display);

// For as long as it lives, a message box of the owner's shown on an X display without a window manager is
// centred on the owner and has the keyboard, as a window manager would do it; then the window that had the
// keyboard gets it back. Elsewhere (a window manager, Wayland, no owner) it does nothing.
class BoxPlacement {
public:
    explicit BoxPlacement(SDL_Window* owner);
    ~BoxPlacement();
    BoxPlacement(const BoxPlacement&) = delete;
    BoxPlacement& operator=(const BoxPlacement&) = delete;

private:
    void PlaceTheBox(); // on thread_

    _XDisplay* display_ = nullptr; // the helper's own connection
    unsigned long owner_ = 0;      // X window ids
    unsigned long previousFocus_ = 0;
    bool placed_ = false; // written by thread_, read after it has ended
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The SDL window of a handle, or null when the window does not exist.
SDL_Window* WindowOf(HWND window);

// The handle of the window SDL knows by this id, or null.
HWND WindowFromId(Uint32 windowId);

// The one window that exists, or null when there are none or several.
HWND OnlyWindow();

// Calls the window procedure, as Windows does when it sends a message; 0 for a window that does not exist.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The virtual-key code of an SDL key, or 0 when the key has none here.
WPARAM VirtualKeyFromSdl(SDL_Keycode key);

} // namespace vorask::sdl

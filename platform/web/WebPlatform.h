// Internal contract of the web layer: what its Win32 services (platform/web) share with each other and
// with the Direct3D 9 layer (platform/gl, through GlWindowSystem.h). System code never includes this.
//
// The program runs in a dedicated worker; the page (page/vorask-page.js) hands it its one canvas, and so one
// window at a time: its client area is the canvas's drawing buffer, its title the page's title, its icon the
// page's icon, each set by a message to the page (ProgramWorker.js carries them). Handles are never reused,
// so a stale one is detected. The program's loop gives the browser control when it looks for messages after
// a Present (until the worker's next animation frame) and while a message box is open, which is when the
// page's events arrive: keys go to the message queue and the key state (MessageQueue.cpp, Keyboard.cpp).
#pragma once

#include "platform/subset/LastError.h"
#include "platform/subset/Win32Subset.h"

namespace vorask::web {

// The canvas's drawing-buffer size. Only the layer sizes the canvas, so the size it last set is kept rather
// than asked of the page (a lookup of the element each time) on every frame.
bool SetCanvasSize(int width, int height);
void CanvasSize(int& width, int& height);

// The page's turn after a frame was presented: the browser shows it, runs the page's events and comes back
// at its next animation frame. Called when the message loop looks for input, so that the program yields
// from its loop, where the stack is shallow (asyncify saves and restores the stack at each yield), not from
// inside Present. Nothing happens when no frame was presented since the last turn.
void GiveThePageItsTurn();

// The window that exists, or null.
HWND TheWindow();
bool IsWindow(HWND window);

// Calls the window procedure, as Windows does when it sends a message; 0 for a window that does not exist.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Input that arrived from the page, stamped with the time now, for the queue to take when what was posted
// before is gone.
void QueueInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The key state the controllers read: set and cleared by the page's key events, all released when the page
// loses the focus (each with a WM_KEYUP, as the window would see on Windows).
void SetKeyDown(WPARAM virtualKey, bool down);
void ReleaseAllKeys(HWND window);

// The virtual-key code of a KeyboardEvent.code ("KeyW", "Escape", "Enter", "Digit1"), or 0.
WPARAM VirtualKeyFromCode(const char* code);

} // namespace vorask::web

// The main window: its class, its creation at an 800 by 600 client area, its procedure, its destruction
// together with the graphics and controller teardown, and the boxes that report failed Windows calls.
//
// Contract: start-up calls RegisterMainWindowClass, then CreateMainWindow, whose result it stores in
// s_mainWindow; shutdown calls DestroyMainWindow, then UnregisterMainWindowClass. Every failed Windows call
// is reported in an error box (no owner, MB_ICONERROR) whose text is a fixed sentence followed by the
// system's error text. s_mainWindow is null whenever no main window exists: MainWindowProc clears it on
// WM_NCDESTROY, which also posts the quit message with code 0. Single-threaded; the procedure also runs
// inside window creation, destruction and the modal loop of a message box.
#pragma once

#include "platform/Win32.h"

namespace vorask {

extern HWND s_mainWindow;

// The class atom, or 0 after the failure box.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// The new, shown window, or null after the failure box or boxes. The handle is returned, not stored.
HWND CreateMainWindow(HINSTANCE instance, int showCommand);

// Escape asks whether to quit (Yes posts quit code 1); the final WM_NCDESTROY ends the frame loop.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the main window, then tears down the render registry, the device and the controller registry.
// True when no main window exists afterwards, at once when none existed (nothing is then released); false
// after the failure box when Windows refuses to destroy it.
bool DestroyMainWindow();

// True on success; false after the failure box.
bool UnregisterMainWindowClass(HINSTANCE instance);

} // namespace vorask

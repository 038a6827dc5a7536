// The program's spine: start-up, the frame loop and shutdown.
//
// Contract: WinMain returns -1 when start-up fails, otherwise the code of the quit message: 1 after Escape
// and Yes, 0 after the window was closed. The loop dispatches every pending message and runs one frame
// (controllers, then rendering) whenever the queue is empty; it has no frame-rate limit of its own.
// Everything runs on the one thread that created the main window.
#pragma once

#include "platform/Win32.h"

namespace vorask {

// Window class, main window (stored in s_mainWindow), graphics device. False when any step failed, after
// undoing the steps before it.
bool InitializeApplication(HINSTANCE instance, int showCommand);

// Builds the scene, runs the frame loop, then destroys the window, unregisters the class and releases the
// scene and graphics, so nothing is left alive at exit. The result is the quit code, or -1 when the loop
// failed; teardown failures are reported but do not change it.
int RunGame(HINSTANCE instance);

// Runs messages and frames until WM_QUIT has been removed and dispatched; exitCode receives the low 32 bits
// of its wParam. Returns true: the loop has no failure of its own (PeekMessageA only says whether a
// message waits, and a frame's results are not examined). RunGame keeps the one place where a failed loop
// would become the exit code -1.
bool RunMessageLoop(int& exitCode);

} // namespace vorask

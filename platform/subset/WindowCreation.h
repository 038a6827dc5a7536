// What CreateWindowExA does in both of our real layers once the layer has made its window: a new handle
// (0x10010, 0x10020, ...: never null, never reused in one process), and, after the layer has entered the
// window in its records, the creation messages.
//
// Contract: FinishWindowCreation sends WM_NCCREATE then WM_CREATE through send (SendCreationMessages); when
// the procedure refuses creation it destroys the window through destroy and returns null with the last
// error ERROR_INVALID_FUNCTION, as Windows does; otherwise it returns the window.
#pragma once

#include "platform/subset/Win32Subset.h"

HWND NewWindowHandle();

HWND FinishWindowCreation(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM), BOOL (*destroy)(HWND));

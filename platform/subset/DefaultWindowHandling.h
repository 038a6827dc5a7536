// What DefWindowProcA does with the messages our Win32 implementations act on: WM_NCCREATE is accepted
// (TRUE, so creation goes on) and WM_CLOSE destroys the window, as Windows' default handling does; every
// other message is left alone (0). Shared by the Linux layer and the fake.
#pragma once

#include "platform/subset/Win32Subset.h"

LRESULT DefaultWindowHandling(HWND window, UINT message, BOOL (*destroy)(HWND));

// Sends WM_NCCREATE then WM_CREATE to a window just made, as CreateWindowExA does before it returns; false
// when the procedure refuses creation (0 to the first, -1 to the second): the caller then destroys the
// window and fails with ERROR_INVALID_FUNCTION.
bool SendCreationMessages(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM));

// WM_DESTROY then WM_NCDESTROY, as DestroyWindow sends them while the window still exists.
void SendDestructionMessages(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM));

// What DefWindowProcA does with the messages our Win32 implementations act on: WM_NCCREATE is accepted
// (TRUE, so creation goes on) and WM_CLOSE destroys the window, as Windows' default handling does; every
// other message is left alone (0). Shared by the Linux layer and the fake.
#pragma once

#include "platform/subset/Win32Subset.h"

LRESULT DefaultWindowHandling(HWND window, UINT message, BOOL (*destroy)(HWND));

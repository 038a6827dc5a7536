#include "platform/subset/DefaultWindowHandling.h"

LRESULT DefaultWindowHandling(HWND window, UINT message, BOOL (*destroy)(HWND)) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        destroy(window);
        return 0;
    default:
        return 0;
    }
}

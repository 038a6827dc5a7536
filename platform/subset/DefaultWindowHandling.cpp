/*
 * Answers default messages and runs the creation and destruction sequences through function
 * pointers, so each caller supplies its own way to send and destroy.
 */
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

bool SendCreationMessages(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM)) {
    // The && stops at a refusal: after 0 from WM_NCCREATE, WM_CREATE is not sent.
    return send(window, WM_NCCREATE, 0, 0) != 0 && send(window, WM_CREATE, 0, 0) != -1;
}

void SendDestructionMessages(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM)) {
    send(window, WM_DESTROY, 0, 0);
    send(window, WM_NCDESTROY, 0, 0);
}

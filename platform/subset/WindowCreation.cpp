/*
 * Hands out window handles from one running counter and completes a window's creation through the
 * layer's callbacks, undoing it when the procedure refuses.
 */
#include "platform/subset/WindowCreation.h"

#include "platform/subset/DefaultWindowHandling.h"
#include "platform/subset/LastError.h"

#include <cstdint>

HWND NewWindowHandle() {
    static std::uintptr_t s_lastHandle = 0x10000;
    return reinterpret_cast<HWND>(s_lastHandle += 0x10);
}

HWND FinishWindowCreation(HWND window, LRESULT (*send)(HWND, UINT, WPARAM, LPARAM), BOOL (*destroy)(HWND)) {
    if (!SendCreationMessages(window, send)) {
        destroy(window);
        // Set after destroy, which may record an error of its own, for instance when the window is
        // already gone.
        vorask::SetLastErrorCode(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    return window;
}

#include "platform/subset/MessageLoop.h"

#include "platform/subset/LastError.h"

namespace vorask {

namespace {

// Posted messages and converted input, in arrival order, then the quit.
Win32MessageQueue s_queue;

} // namespace

} // namespace vorask

using namespace vorask;

BOOL WINAPI PeekMessageA(LPMSG message, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/,
                         UINT removeMessage) {
    if (message == nullptr) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // New input joins the queue only once what was queued before has been taken, as Windows orders it.
    if (!s_queue.HasPosted()) {
        PumpLayerInput(s_queue);
    }
    return s_queue.Peek(*message, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    return message != nullptr && s_queue.Translate(*message) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) {
        return 0;
    }
    if (!LayerWindowExists(message->hwnd)) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return LayerSendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    s_queue.PostQuit(exitCode);
}

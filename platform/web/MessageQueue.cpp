// The message queue: the page's key events and the window's close become window messages; PeekMessageA,
// TranslateMessage, DispatchMessageA and PostQuitMessage behave as Windows' do (the shared queue).
#include "platform/subset/Win32MessageQueue.h"
#include "platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <deque>

namespace vorask::web {

namespace {

Win32MessageQueue s_queue;
std::deque<MSG> s_input; // arrived from the page, not yet in the queue

DWORD Now() {
    return static_cast<DWORD>(emscripten_get_now());
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
    const WPARAM key = VirtualKeyFromCode(event->code);
    HWND window = TheWindow();
    if (key == 0 || window == nullptr) {
        return EM_FALSE; // the page's own keys (reload, developer tools) stay the browser's
    }
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    if (MessageBoxOpen()) {
        if (!down) {
            SetKeyDown(key, false); // a key let go over the box is up for the game too
        }
        return EM_FALSE;
    }
    SetKeyDown(key, down);
    // Bit 30 of lParam says whether the key was already down: set for auto-repeat and releases.
    const LPARAM wasDown = (!down || event->repeat) ? (LPARAM{1} << 30) : 0;
    QueueInput(MSG{window, down ? WM_KEYDOWN : WM_KEYUP, key, wasDown | 1, Now(), POINT{0, 0}});
    return EM_TRUE;
}

EM_BOOL OnBlur(int /*eventType*/, const EmscriptenFocusEvent* /*event*/, void* /*userData*/) {
    if (HWND window = TheWindow()) {
        ReleaseAllKeys(window);
    }
    return EM_FALSE;
}

EM_BOOL OnVisibility(int /*eventType*/, const EmscriptenVisibilityChangeEvent* event, void* /*userData*/) {
    if (event->hidden) {
        if (HWND window = TheWindow()) {
            ReleaseAllKeys(window);
        }
    }
    return EM_FALSE;
}

} // namespace

void ListenToThePage() {
    static bool s_listening = false;
    if (s_listening) {
        return;
    }
    s_listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
}

void QueueInput(const MSG& message) {
    s_input.push_back(message);
}

} // namespace vorask::web

using namespace vorask;
using namespace vorask::web;

BOOL WINAPI PeekMessageA(LPMSG message, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/,
                         UINT removeMessage) {
    if (message == nullptr) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // New input joins the queue only once what was queued before has been taken, as Windows orders it.
    if (!s_queue.HasPosted()) {
        while (!s_input.empty()) {
            s_queue.Post(s_input.front());
            s_input.pop_front();
        }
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
    if (!IsWindow(message->hwnd)) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    s_queue.PostQuit(exitCode);
}

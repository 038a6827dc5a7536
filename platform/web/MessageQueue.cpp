// The page's key events as window messages, for the shared message loop (platform/subset/MessageLoop.h).
#include "platform/subset/MessageLoop.h"
#include "platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <deque>

namespace vorask::web {

namespace {

std::deque<MSG> s_input; // arrived from the page, not yet in the queue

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
    QueueInput(window, down ? WM_KEYDOWN : WM_KEYUP, key, wasDown | 1);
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

void QueueInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_input.push_back(
        MSG{window, message, wParam, lParam, static_cast<DWORD>(emscripten_get_now()), POINT{0, 0}});
}

} // namespace vorask::web

namespace vorask {

void PumpLayerInput(Win32MessageQueue& queue) {
    web::GiveThePageItsTurn(); // after a frame: the page's events arrive meanwhile
    while (!web::s_input.empty()) {
        queue.Post(web::s_input.front());
        web::s_input.pop_front();
    }
}

bool LayerWindowExists(HWND window) {
    return web::IsWindow(window);
}

LRESULT LayerSendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return web::SendToWindow(window, message, wParam, lParam);
}

} // namespace vorask

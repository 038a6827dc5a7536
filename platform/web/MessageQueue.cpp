// The page's key events as window messages, for the shared message loop (platform/subset/MessageLoop.h).
// The page forwards them to the program's worker, where they wait until the loop looks for messages.
#include "platform/subset/MessageLoop.h"
#include "platform/web/WebPlatform.h"

#include <emscripten.h>

#include <deque>

namespace vorask::web {

namespace {

std::deque<MSG> s_input; // arrived from the page, not yet in the queue

enum PageInput { kNone = 0, kKeyDown = 1, kKeyUp = 2, kFocusLost = 3 };

// The page's next input event (platform/web/page/vorask-page.js forwards them): its kind, and for a key its
// KeyboardEvent.code, whether it repeats, whether it came while a message box was open and when.
// clang-format off
EM_JS(int, NextPageInput, (char* code, int size, int* flags, double* time), {
    const input = Module.pageInput.shift();
    if (!input) return 0;
    if (input.kind === 'blur') return 3;
    stringToUTF8(input.code || "", code, size);
    HEAP32[flags >> 2] = (input.repeat ? 1 : 0) | (input.overBox ? 2 : 0);
    HEAPF64[time >> 3] = input.time;
    return input.kind === 'down' ? 1 : 2;
});
// clang-format on

void OnKey(bool down, const char* code, bool repeat, bool overBox, double time) {
    const WPARAM key = VirtualKeyFromCode(code);
    HWND window = TheWindow();
    if (key == 0 || window == nullptr) {
        return; // the page's own keys (reload, developer tools)
    }
    if (overBox) {
        if (!down) {
            SetKeyDown(key, false); // a key let go over the box is up for the game too
        }
        return;
    }
    SetKeyDown(key, down);
    // Bit 30 of lParam says whether the key was already down: set for auto-repeat and releases.
    const LPARAM wasDown = (!down || repeat) ? (LPARAM{1} << 30) : 0;
    s_input.push_back(
        MSG{window, down ? WM_KEYDOWN : WM_KEYUP, key, wasDown | 1, static_cast<DWORD>(time), POINT{0, 0}});
}

// Moves what the page sent since the last look into the input waiting for the queue.
void TakePageInput() {
    char code[32];
    int flags = 0;
    double time = 0;
    for (;;) {
        const int kind = NextPageInput(code, sizeof code, &flags, &time);
        if (kind == kNone) {
            return;
        }
        if (kind == kFocusLost) {
            if (HWND window = TheWindow()) {
                ReleaseAllKeys(window);
            }
            continue;
        }
        OnKey(kind == kKeyDown, code, (flags & 1) != 0, (flags & 2) != 0, time);
    }
}

} // namespace

void QueueInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_input.push_back(
        MSG{window, message, wParam, lParam, static_cast<DWORD>(emscripten_get_now()), POINT{0, 0}});
}

} // namespace vorask::web

namespace vorask {

void PumpLayerInput(Win32MessageQueue& queue) {
    web::GiveThePageItsTurn(); // after a frame: the page's events arrive meanwhile
    web::TakePageInput();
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

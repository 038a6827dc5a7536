// The message queue: PeekMessageA turns SDL's events into window messages; TranslateMessage,
// DispatchMessageA and PostQuitMessage behave as Windows' do.
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/Win32MessageQueue.h"

namespace vorask::sdl {

namespace {

// Posted messages and converted input, in arrival order, then the quit.
Win32MessageQueue s_queue;

MSG Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, SDL_GetTicks(), POINT{0, 0}};
}

// The window a key event goes to. SDL names none for a short while after a window gains the X focus
// (it waits to be sure the focus stays); the key then goes to the only window, if there is one.
HWND KeyboardWindow(Uint32 windowId) {
    if (HWND window = WindowFromId(windowId)) {
        return window;
    }
    return windowId == 0 ? OnlyWindow() : nullptr;
}

// Moves the events SDL has gathered into the queue as the messages Windows would post for them.
void PumpEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND window = KeyboardWindow(event.key.windowID);
            const WPARAM key = VirtualKeyFromSdl(event.key.keysym.sym);
            if (window == nullptr || key == 0) {
                break;
            }
            // Bit 30 of lParam says whether the key was already down: set for auto-repeat and releases.
            const LPARAM wasDown = (event.type == SDL_KEYUP || event.key.repeat) ? (LPARAM{1} << 30) : 0;
            const UINT message = event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP;
            s_queue.Post(Message(window, message, key, wasDown | 1));
            break;
        }
        case SDL_WINDOWEVENT:
            // The window manager's close request (close box, Alt+F4) is WM_CLOSE, as on Windows.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (HWND window = WindowFromId(event.window.windowID)) {
                    s_queue.Post(Message(window, WM_CLOSE, 0, 0));
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

} // namespace vorask::sdl

using namespace vorask::sdl;

BOOL WINAPI PeekMessageA(LPMSG message, HWND /*window*/, UINT /*filterMin*/, UINT /*filterMax*/,
                         UINT removeMessage) {
    if (message == nullptr) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // New input joins the queue only once what was queued before has been taken, as Windows orders it.
    if (!s_queue.HasPosted()) {
        PumpEvents();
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
    if (WindowOf(message->hwnd) == nullptr) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    s_queue.PostQuit(exitCode);
}

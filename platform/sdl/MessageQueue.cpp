// SDL's events as window messages, for the shared message loop (platform/subset/MessageLoop.h).
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/MessageLoop.h"

namespace vorask::sdl {

namespace {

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

} // namespace

} // namespace vorask::sdl

namespace vorask {

using namespace sdl;

void PumpLayerInput(Win32MessageQueue& queue) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    CheckDisplayConnection();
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
            queue.Post(Message(window, message, key, wasDown | 1));
            break;
        }
        case SDL_WINDOWEVENT:
            // The window manager's close request (close box, Alt+F4) is WM_CLOSE, as on Windows.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (HWND window = WindowFromId(event.window.windowID)) {
                    queue.Post(Message(window, WM_CLOSE, 0, 0));
                }
            }
            break;
        default:
            break;
        }
    }
}

bool LayerWindowExists(HWND window) {
    return WindowOf(window) != nullptr;
}

LRESULT LayerSendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendToWindow(window, message, wParam, lParam);
}

} // namespace vorask

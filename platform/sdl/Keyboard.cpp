// Keyboard services over SDL's keyboard state: VkKeyScanA and GetAsyncKeyState, and the virtual-key codes
// of SDL keys for the message queue.
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/KeyCharacters.h"

namespace vorask::sdl {

WPARAM VirtualKeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    }
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    default:
        return 0;
    }
}

namespace {

// The SDL key of a virtual-key code, or SDLK_UNKNOWN.
SDL_Keycode SdlKeyFromVirtualKey(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return SDLK_a + (virtualKey - 'A');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return SDLK_0 + (virtualKey - '0');
    }
    switch (virtualKey) {
    case VK_ESCAPE:
        return SDLK_ESCAPE;
    case VK_RETURN:
        return SDLK_RETURN;
    case VK_SPACE:
        return SDLK_SPACE;
    case VK_BACK:
        return SDLK_BACKSPACE;
    case VK_TAB:
        return SDLK_TAB;
    default:
        return SDLK_UNKNOWN;
    }
}

} // namespace

} // namespace vorask::sdl

using namespace vorask::sdl;

SHORT WINAPI VkKeyScanA(CHAR character) {
    return KeyScan(character);
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    // Only the key code counts: the shift state in the high byte of a VkKeyScanA result is not a key.
    const SDL_Keycode key = SdlKeyFromVirtualKey(virtualKey & 0xFF);
    if (key == SDLK_UNKNOWN || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return 0;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= count || !state[scancode]) {
        return 0;
    }
    return static_cast<SHORT>(0x8000);
}

// Keyboard services over SDL's keyboard state: VkKeyScanA and GetAsyncKeyState, and the virtual-key codes
// of SDL keys for the message queue.
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/KeyCharacters.h"

namespace vorask::sdl {

namespace {

// The keys that are not letters or digits, both ways: the first SDL key of a virtual key is the one its
// state is read from.
struct KeyPair {
    SDL_Keycode sdl;
    WPARAM virtualKey;
};
constexpr KeyPair kKeys[] = {
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_SPACE, VK_SPACE},   {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},
};

} // namespace

WPARAM VirtualKeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    }
    for (const KeyPair& pair : kKeys) {
        if (pair.sdl == key) {
            return pair.virtualKey;
        }
    }
    return 0;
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
    for (const KeyPair& pair : kKeys) {
        if (pair.virtualKey == static_cast<WPARAM>(virtualKey)) {
            return pair.sdl;
        }
    }
    return SDLK_UNKNOWN;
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

// Keyboard services over the page's key events: VkKeyScanA, GetAsyncKeyState, and the virtual-key codes of
// KeyboardEvent.code for the message queue.
#include "platform/subset/KeyCharacters.h"
#include "platform/web/WebPlatform.h"

#include <array>
#include <cstring>

namespace vorask::web {

namespace {

std::array<bool, 256> s_down{};

} // namespace

WPARAM VirtualKeyFromCode(const char* code) {
    // "KeyA".."KeyZ" and "Digit0".."Digit9" name the key's place, whatever the keyboard layout prints on it,
    // as virtual-key codes of letters and digits do on a US layout.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0') {
        return static_cast<WPARAM>(code[3]);
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0') {
        return static_cast<WPARAM>(code[5]);
    }
    struct Named {
        const char* code;
        WPARAM key;
    };
    static constexpr Named kNamed[] = {{"Escape", VK_ESCAPE},      {"Enter", VK_RETURN},
                                       {"NumpadEnter", VK_RETURN}, {"Space", VK_SPACE},
                                       {"Backspace", VK_BACK},     {"Tab", VK_TAB}};
    for (const Named& named : kNamed) {
        if (std::strcmp(code, named.code) == 0) {
            return named.key;
        }
    }
    return 0;
}

void SetKeyDown(WPARAM virtualKey, bool down) {
    s_down[virtualKey & 0xFF] = down;
}

void ReleaseAllKeys(HWND window) {
    for (std::size_t key = 0; key < s_down.size(); ++key) {
        if (s_down[key]) {
            s_down[key] = false;
            QueueInput(window, WM_KEYUP, key, (LPARAM{1} << 30) | 1);
        }
    }
}

} // namespace vorask::web

using namespace vorask::web;

SHORT WINAPI VkKeyScanA(CHAR character) {
    return KeyScan(character);
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    // Only the key code counts: the shift state in the high byte of a VkKeyScanA result is not a key.
    return s_down[static_cast<unsigned>(virtualKey) & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

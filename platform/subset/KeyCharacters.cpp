/*
 * Converts between key codes and characters by ASCII arithmetic, keeping no state.
 */
#include "platform/subset/KeyCharacters.h"

char CharacterForVirtualKey(WPARAM virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char>(virtualKey - 'A' + 'a');
    }
    // These key codes equal their characters' ASCII codes, so a cast is enough.
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE || virtualKey == VK_ESCAPE ||
        virtualKey == VK_RETURN || virtualKey == VK_BACK || virtualKey == VK_TAB) {
        return static_cast<char>(virtualKey);
    }
    return 0;
}

SHORT KeyScan(CHAR character) {
    // Without the unsigned step, characters above 127 could turn negative; here they match no
    // range and give -1.
    const auto c = static_cast<unsigned char>(character);
    if (c >= 'a' && c <= 'z') {
        return static_cast<SHORT>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<SHORT>(0x0100 | c);
    }
    if ((c >= '0' && c <= '9') || c == ' ') {
        return static_cast<SHORT>(c);
    }
    return -1;
}

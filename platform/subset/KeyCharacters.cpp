#include "platform/subset/KeyCharacters.h"

char CharacterForVirtualKey(WPARAM virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char>(virtualKey - 'A' + 'a');
    }
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE || virtualKey == VK_ESCAPE ||
        virtualKey == VK_RETURN || virtualKey == VK_BACK || virtualKey == VK_TAB) {
        return static_cast<char>(virtualKey);
    }
    return 0;
}

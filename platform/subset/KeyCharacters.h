// The keyboard's characters as our Win32 implementations share them (the US layout, as Windows reports
// it there):
//   - CharacterForVirtualKey: the character TranslateMessage makes of a key press: letters give their
//     lower-case character (shift is not modelled), digits, space, Escape (27), Return (13), Backspace and
//     Tab give their own code; any other key gives none (0).
//   - KeyScan: what VkKeyScanA answers for a character: the key's code in the low byte and the shift state
//     in the high byte (1: Shift), so 'a' is 0x0041 and 'A' is 0x0141; -1 for a character with no key here.
#pragma once

#include "platform/subset/Win32Subset.h"

char CharacterForVirtualKey(WPARAM virtualKey);

SHORT KeyScan(CHAR character);

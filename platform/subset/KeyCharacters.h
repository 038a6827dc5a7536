// The character TranslateMessage makes of a key press, shared by our platform layers: letters give their
// lower-case character (shift is not modelled), digits, space, Escape (27), Return (13), Backspace and Tab
// give their own code; any other key gives none (0).
#pragma once

#include "platform/subset/Win32Subset.h"

char CharacterForVirtualKey(WPARAM virtualKey);

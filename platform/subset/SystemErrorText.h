// Windows' English descriptions of the error codes our platform layers set, as FormatMessageA returns them
// (each ends in "\r\n"). Shared by the Linux layer and the fake so both describe an error alike.
#pragma once

#include "platform/subset/Win32Subset.h"

// The text for code, or null when the code has none.
const char* SystemErrorText(DWORD code);

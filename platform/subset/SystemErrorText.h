// Windows' English descriptions of the error codes our platform layers set, and FormatMessageA's way of
// handing them out. Shared by the Linux layer and the fake, so both describe an error alike.
#pragma once

#include "platform/subset/Win32Subset.h"

#include <cstddef>

// The text for code (ending in "\r\n"), or null when the code has none.
const char* SystemErrorText(DWORD code);

// FormatMessageA's copying of text (null: the code has none) into the caller's buffer, or, with
// FORMAT_MESSAGE_ALLOCATE_BUFFER, into memory from allocate whose address goes where buffer points.
// Returns the character count, or 0 with the reason in error.
DWORD CopyMessageText(DWORD flags, const char* text, LPSTR buffer, DWORD size, void* (*allocate)(std::size_t),
                      DWORD& error);

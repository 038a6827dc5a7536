// The calling thread's last error and the error texts FormatMessageA gives, for the real layers (SDL, web):
// GetLastError, SetLastError, FormatMessageA and LocalFree are defined once, in LastError.cpp. A layer sets
// a system code (SystemErrorText.h) or its own failure, whose text it gives in words.
#pragma once

#include "platform/subset/Win32Subset.h"

#include <string>

namespace vorask {

// Our own error code (the customer bit set, as Windows reserves for applications): the window system under
// the layer failed, and FormatMessageA gives the text the layer stored with FailWithLayerError.
inline constexpr DWORD kLayerErrorCode = 0x20000001;

void SetLastErrorCode(DWORD code);

// Sets kLayerErrorCode with this text, which should end in ".\r\n" as Windows' texts do.
void FailWithLayerError(std::string text);

const std::string& LayerErrorText();

} // namespace vorask

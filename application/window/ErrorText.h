// The system's description of a Windows error code, for the failure boxes.
//
// Contract: the text is FormatMessageA's for the code, unaltered (system texts end in a line break), or
// "Unknown Windows Error" when there is none. The buffer FormatMessageA allocates is always freed.
#pragma once

#include "platform/Win32.h"

#include <string>

namespace vorask {

std::string GetErrorText(DWORD errorCode);

// The text of the calling thread's last error; call it right after the failed call.
std::string GetLastErrorText();

} // namespace vorask

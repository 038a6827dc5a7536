#include "application/window/ErrorText.h"

namespace vorask {

std::string GetErrorText(DWORD errorCode) {
    std::string text;
    char* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is where the allocated pointer is written.
    if (FormatMessageA(flags, nullptr, errorCode, 0, reinterpret_cast<LPSTR>(&buffer), 1, nullptr) != 0) {
        text = buffer;
    } else {
        text = "Unknown Windows Error";
    }
    LocalFree(buffer);
    return text;
}

std::string GetLastErrorText() {
    return GetErrorText(GetLastError());
}

} // namespace vorask

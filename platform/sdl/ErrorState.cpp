// The last-error code and the error texts: GetLastError, SetLastError, FormatMessageA, LocalFree.
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/SystemErrorText.h"

#include <cstdlib>
#include <cstring>

namespace vorask::sdl {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;
thread_local std::string t_sdlErrorText = "SDL reported no error.\r\n";

} // namespace

void SetError(DWORD code) {
    t_lastError = code;
}

void FailWithSdlError(const std::string& what) {
    t_sdlErrorText = what + " (SDL: " + SDL_GetError() + ").\r\n";
    t_lastError = kSdlErrorCode;
}

const std::string& SdlErrorText() {
    return t_sdlErrorText;
}

} // namespace vorask::sdl

using namespace vorask::sdl;

DWORD WINAPI GetLastError() {
    return t_lastError;
}

void WINAPI SetLastError(DWORD errorCode) {
    t_lastError = errorCode;
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
                            LPSTR buffer, DWORD size, va_list* /*arguments*/) {
    const char* text = messageId == kSdlErrorCode ? SdlErrorText().c_str() : SystemErrorText(messageId);
    DWORD error = ERROR_SUCCESS;
    const DWORD count = CopyMessageText(flags, text, buffer, size, std::malloc, error);
    if (count == 0) {
        SetError(error);
    }
    return count;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

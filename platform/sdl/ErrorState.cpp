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
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = messageId == kSdlErrorCode ? SdlErrorText().c_str() : SystemErrorText(messageId);
    if (text == nullptr) {
        SetError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::size_t length = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // buffer is the address of the pointer that receives the allocation; LocalFree frees it.
        const std::size_t capacity = length + 1 > size ? length + 1 : size;
        auto* allocation = static_cast<char*>(std::malloc(capacity));
        if (allocation == nullptr) {
            SetError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(allocation, text, length + 1);
        *reinterpret_cast<char**>(buffer) = allocation;
    } else {
        if (length + 1 > size) {
            SetError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, text, length + 1);
    }
    return static_cast<DWORD>(length);
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

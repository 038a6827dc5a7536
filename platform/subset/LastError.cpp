/*
 * Keeps an error code and a layer text for each thread, and puts the code into words on request.
 * FormatMessageA takes the stored text for kLayerErrorCode and the system table's text for other
 * codes.
 */
#include "platform/subset/LastError.h"

#include "platform/subset/SystemErrorText.h"

#include <cstdlib>

namespace vorask {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;
thread_local std::string t_layerErrorText = "The layer reported no error.\r\n";

} // namespace

void SetLastErrorCode(DWORD code) {
    t_lastError = code;
}

void FailWithLayerError(std::string text) {
    t_layerErrorText = std::move(text);
    t_lastError = kLayerErrorCode;
}

// The reference is to the calling thread's own string, so that thread's next FailWithLayerError
// changes what it shows.
const std::string& LayerErrorText() {
    return t_layerErrorText;
}

} // namespace vorask

using namespace vorask;

DWORD WINAPI GetLastError() {
    return t_lastError;
}

void WINAPI SetLastError(DWORD errorCode) {
    t_lastError = errorCode;
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
                            LPSTR buffer, DWORD size, va_list* /*arguments*/) {
    const char* text = messageId == kLayerErrorCode ? LayerErrorText().c_str() : SystemErrorText(messageId);
    DWORD error = ERROR_SUCCESS;
    const DWORD count = CopyMessageText(flags, text, buffer, size, std::malloc, error);
    if (count == 0) {
        t_lastError = error;
    }
    return count;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    // Matches the std::malloc that FormatMessageA hands to CopyMessageText.
    std::free(memory);
    return nullptr;
}

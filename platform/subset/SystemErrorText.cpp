/*
 * Finds a fixed English text by error code and copies a text out by FormatMessageA's rules. The
 * lookup's result, null included, can go straight into the copy, which turns null into an error.
 * Neither function touches the last error: the reason goes back through a reference for the caller
 * to store.
 */
#include "platform/subset/SystemErrorText.h"

#include <cstring>

namespace {

struct ErrorText {
    DWORD code;
    const char* text;
};

// Insert marks such as %1 are handed out as they stand, since the copy expands nothing.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist.\r\n"},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file.\r\n"},
};

} // namespace

// The text is a string literal, so the pointer stays valid and must not be freed.
const char* SystemErrorText(DWORD code) {
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

// Writes error only on failure, so the caller sets its starting value.
DWORD CopyMessageText(DWORD flags, const char* text, LPSTR buffer, DWORD size, void* (*allocate)(std::size_t),
                      DWORD& error) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    if (text == nullptr) {
        error = ERROR_MR_MID_NOT_FOUND;
        return 0;
    }
    const std::size_t length = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // buffer is the address of the pointer that receives the allocation, as with Windows; size is then
        // the least the allocation must hold.
        const std::size_t capacity = length + 1 > size ? length + 1 : size;
        // For a 21-character text, size 0 allocates 22 bytes and size 64 allocates 64.
        auto* allocation = static_cast<char*>(allocate(capacity));
        if (allocation == nullptr) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return 0;
        }
        std::memcpy(allocation, text, length + 1);
        *reinterpret_cast<char**>(buffer) = allocation;
    } else {
        // The terminator must fit too: 21 characters need size 22, and a shorter buffer is left
        // unwritten.
        if (length + 1 > size) {
            error = ERROR_INSUFFICIENT_BUFFER;
            return 0;
        }
        std::memcpy(buffer, text, length + 1);
    }
    // The count leaves out the terminator.
    return static_cast<DWORD>(length);
}

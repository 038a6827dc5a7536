/*
 * Keeps window classes in a vector that Find searches linearly for an exact name and instance.
 * Register and Unregister both look a class up through Find first, which keeps each pair unique.
 * The pointer Find returns leads into the vector, so use it before the next Register or
 * Unregister.
 */
#include "platform/subset/WindowClassTable.h"

ATOM WindowClassTable::Register(const WNDCLASSEXA* windowClass, DWORD& error) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    if (Find(windowClass->lpszClassName, windowClass->hInstance) != nullptr) {
        error = ERROR_CLASS_ALREADY_EXISTS;
        return 0;
    }
    classes_.push_back(
        {windowClass->lpszClassName, windowClass->hInstance, windowClass->lpfnWndProc, windowClass->hIcon});
    // With lastAtom_ starting at 0xC000, the first class gets 0xC001; a rejected registration uses
    // up no number.
    return ++lastAtom_;
}

DWORD WindowClassTable::Unregister(LPCSTR name, HINSTANCE instance,
                                   const std::function<bool(const std::string&)>& hasWindows) {
    const WindowClassRecord* record = Find(name, instance);
    if (record == nullptr) {
        return ERROR_CLASS_DOES_NOT_EXIST;
    }
    if (hasWindows(record->name)) {
        return ERROR_CLASS_HAS_WINDOWS;
    }
    // Find's pointer lies inside classes_, so its distance from data() is the index to erase: 2
    // for the third record.
    classes_.erase(classes_.begin() + (record - classes_.data()));
    return ERROR_SUCCESS;
}

const WindowClassRecord* WindowClassTable::Find(LPCSTR name, HINSTANCE instance) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const WindowClassRecord& record : classes_) {
        if (record.name == name && record.instance == instance) {
            return &record;
        }
    }
    return nullptr;
}

bool WindowClassTable::Contains(std::string_view name) const {
    for (const WindowClassRecord& record : classes_) {
        if (record.name == name) {
            return true;
        }
    }
    return false;
}

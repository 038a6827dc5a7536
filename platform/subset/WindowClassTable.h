// The registered window classes of a Win32 implementation of ours (the Linux layer's and the fake's), with
// Windows' rules: a class is named by its name and its instance; registering it twice fails with
// ERROR_CLASS_ALREADY_EXISTS; unregistering fails with ERROR_CLASS_DOES_NOT_EXIST, or with
// ERROR_CLASS_HAS_WINDOWS while windows of it exist.
#pragma once

#include "platform/subset/Win32Subset.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct WindowClassRecord {
    std::string name;
    HINSTANCE instance = nullptr;
    WNDPROC procedure = nullptr;
    HICON icon = nullptr;
};

class WindowClassTable {
public:
    // The class's atom, or 0 with the error code in error.
    ATOM Register(const WNDCLASSEXA* windowClass, DWORD& error);

    // ERROR_SUCCESS, or why the class was not removed; hasWindows tells whether windows of a class exist.
    DWORD Unregister(LPCSTR name, HINSTANCE instance,
                     const std::function<bool(const std::string&)>& hasWindows);

    const WindowClassRecord* Find(LPCSTR name, HINSTANCE instance) const;
    bool Contains(std::string_view name) const;

private:
    std::vector<WindowClassRecord> classes_;
    ATOM lastAtom_ = 0xC000;
};

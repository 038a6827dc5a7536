// Window classes and windows on SDL: RegisterClassExA, UnregisterClassA, CreateWindowExA, DestroyWindow,
// the window and client rectangles, MoveWindow, ShowWindow, DefWindowProcA, and the icons and cursor a
// class names.
#include "formats/icon/IconFile.h"
#include "platform/gl/GlWindowSystem.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/DefaultWindowHandling.h"
#include "platform/subset/EmbeddedResources.h"
#include "platform/subset/WindowClassTable.h"
#include "platform/subset/WindowCreation.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

// An icon: a picture SDL can set on a window.
struct HICON__ {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows top-down
};

namespace vorask::sdl {

namespace {

struct WindowRecord {
    SDL_Window* window;
    std::string className;
    WNDPROC procedure;
    bool destroying;
};

WindowClassTable s_classes;
std::map<HWND, WindowRecord> s_windows;
// The window looked up last, found without a search: the device and the frame ask for the same one all the
// time. Records stay where they are in the map until erased, which forgets this.
HWND s_lastLookedUp = nullptr;
WindowRecord* s_lastRecord = nullptr;

// The icon resource of an id: from the executable's embedded .ico, the 32-bit image nearest to 48 pixels
// (what window managers show best). Loaded once per id; null when the executable has no such icon.
HICON LoadEmbeddedIcon(unsigned id) {
    static std::map<unsigned, std::unique_ptr<HICON__>> s_icons;
    if (auto found = s_icons.find(id); found != s_icons.end()) {
        return found->second.get();
    }
    std::size_t count = 0;
    const EmbeddedResource* resources = vorask_embedded_resources(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (resources[i].id != id) {
            continue;
        }
        const std::span<const std::uint8_t> file(resources[i].begin, resources[i].end);
        const auto directory = icon::ReadIconDirectory(file);
        if (!directory) {
            return nullptr;
        }
        const icon::IconEntry* best = nullptr;
        for (const icon::IconEntry& entry : directory->entries) {
            if (!entry.png && entry.bitCount == 32 &&
                (best == nullptr || std::abs(entry.width - 48) < std::abs(best->width - 48))) {
                best = &entry;
            }
        }
        if (best == nullptr) {
            return nullptr;
        }
        auto rgba = icon::DecodeDibImage(file, *best);
        if (!rgba) {
            return nullptr;
        }
        auto loaded = std::make_unique<HICON__>();
        loaded->width = best->width;
        loaded->height = best->height;
        loaded->rgba = std::move(*rgba);
        return s_icons.emplace(id, std::move(loaded)).first->second.get();
    }
    return nullptr;
}

void SetIcon(SDL_Window* window, HICON icon) {
    if (icon == nullptr) {
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->width, icon->height,
                                                              32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

// The frame the window system draws around the client area; zero where there is none (no window manager).
void Borders(SDL_Window* window, int& top, int& left, int& bottom, int& right) {
    top = left = bottom = right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
}

// What DestroyWindow does; also the default handling of WM_CLOSE.
BOOL Destroy(HWND handle) {
    auto found = s_windows.find(handle);
    if (found == s_windows.end() || found->second.destroying) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    found->second.destroying = true;
    SendDestructionMessages(handle, SendToWindow);
    gl::WindowGoing(handle);
    UnwatchWindow(s_windows.at(handle).window);
    SDL_DestroyWindow(s_windows.at(handle).window);
    s_windows.erase(handle);
    s_lastLookedUp = nullptr;
    s_lastRecord = nullptr;
    return TRUE;
}

} // namespace

SDL_Window* WindowOf(HWND window) {
    if (window != nullptr && window == s_lastLookedUp) {
        return s_lastRecord->window;
    }
    auto found = s_windows.find(window);
    if (found == s_windows.end()) {
        return nullptr;
    }
    s_lastLookedUp = window;
    s_lastRecord = &found->second;
    return found->second.window;
}

HWND WindowFromId(Uint32 windowId) {
    for (const auto& [handle, record] : s_windows) {
        if (SDL_GetWindowID(record.window) == windowId) {
            return handle;
        }
    }
    return nullptr;
}

HWND OnlyWindow() {
    return s_windows.size() == 1 ? s_windows.begin()->first : nullptr;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = s_windows.find(window);
    if (found == s_windows.end() || found->second.procedure == nullptr) {
        return 0;
    }
    WNDPROC procedure = found->second.procedure; // the procedure may change the window table
    return procedure(window, message, wParam, lParam);
}

} // namespace vorask::sdl

using namespace vorask;
using namespace vorask::sdl;

HICON WINAPI LoadIconA(HINSTANCE /*instance*/, LPCSTR iconName) {
    // Resources are named by number here; the executable's resource script gives every icon an id.
    HICON icon = iconName != nullptr && IS_INTRESOURCE(iconName)
                     ? LoadEmbeddedIcon(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(iconName)))
                     : nullptr;
    if (icon == nullptr) {
        SetLastErrorCode(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    return icon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE /*instance*/, LPCSTR /*cursorName*/) {
    // SDL shows its arrow by default; the handle only has to name a cursor.
    static HICON__ s_arrow;
    return &s_arrow;
}

// The executable's generated resource table replaces this empty one.
extern "C" __attribute__((weak)) const vorask::EmbeddedResource*
vorask_embedded_resources(std::size_t* count) {
    *count = 0;
    return nullptr;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    DWORD error = ERROR_SUCCESS;
    const ATOM atom = s_classes.Register(windowClass, error);
    if (atom == 0) {
        SetLastErrorCode(error);
    }
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    const DWORD error = s_classes.Unregister(className, instance, [](const std::string& name) {
        for (const auto& [handle, window] : s_windows) {
            if (window.className == name) {
                return true;
            }
        }
        return false;
    });
    if (error != ERROR_SUCCESS) {
        SetLastErrorCode(error);
        return FALSE;
    }
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD /*extendedStyle*/, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND /*parent*/, HMENU /*menu*/, HINSTANCE instance,
                            LPVOID /*parameter*/) {
    const WindowClassRecord* record = s_classes.Find(className, instance);
    if (record == nullptr) {
        SetLastErrorCode(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!EnsureVideo()) {
        return nullptr;
    }

    // Hidden until ShowWindow, as Windows does without WS_VISIBLE. Without a sizing border the user
    // cannot resize it; without a caption it has no decoration.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & WS_THICKFRAME) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if ((style & WS_CAPTION) != WS_CAPTION) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    const int left = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    const int top = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
    const int clientWidth = width == CW_USEDEFAULT ? 640 : width;
    const int clientHeight = width == CW_USEDEFAULT ? 480 : height;
    SDL_Window* window =
        SDL_CreateWindow(windowName ? windowName : "", left, top, clientWidth > 0 ? clientWidth : 1,
                         clientHeight > 0 ? clientHeight : 1, flags);
    if (window == nullptr) {
        FailWithSdlError("The window could not be created");
        return nullptr;
    }
    SetIcon(window, record->icon);

    const HWND handle = NewWindowHandle();
    WatchWindow(window);
    s_windows.emplace(handle, WindowRecord{window, record->name, record->procedure, false});
    return FinishWindowCreation(handle, SendToWindow, Destroy);
}

BOOL WINAPI DestroyWindow(HWND window) {
    return Destroy(window);
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rectangle) {
    SDL_Window* sdlWindow = WindowOf(window);
    if (sdlWindow == nullptr || rectangle == nullptr) {
        SetLastErrorCode(sdlWindow == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int x = 0, y = 0, width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    Borders(sdlWindow, top, left, bottom, right);
    *rectangle = RECT{x - left, y - top, x + width + right, y + height + bottom};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rectangle) {
    SDL_Window* sdlWindow = WindowOf(window);
    if (sdlWindow == nullptr || rectangle == nullptr) {
        SetLastErrorCode(sdlWindow == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    *rectangle = RECT{0, 0, width, height};
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    SDL_Window* sdlWindow = WindowOf(window);
    if (sdlWindow == nullptr) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The arguments are the outer rectangle; SDL places and sizes the client area inside the frame.
    int top = 0, left = 0, bottom = 0, right = 0;
    Borders(sdlWindow, top, left, bottom, right);
    const int clientWidth = width - left - right;
    const int clientHeight = height - top - bottom;
    if (clientWidth <= 0 || clientHeight <= 0) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SDL_SetWindowSize(sdlWindow, clientWidth, clientHeight);
    SDL_SetWindowPosition(sdlWindow, x + left, y + top);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    SDL_Window* sdlWindow = WindowOf(window);
    if (sdlWindow == nullptr) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL wasVisible = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    constexpr int kShowMinimized = 2, kMinimize = 6, kShowMinNoActive = 7;
    if (showCommand == SW_HIDE) {
        SDL_HideWindow(sdlWindow);
    } else {
        SDL_ShowWindow(sdlWindow);
        if (showCommand == kShowMinimized || showCommand == kMinimize || showCommand == kShowMinNoActive) {
            SDL_MinimizeWindow(sdlWindow);
        }
    }
    return wasVisible;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return DefaultWindowHandling(window, message, Destroy);
}

// Windows on the page: class registration (the shared table), creation and destruction with the messages
// Windows sends inside them, the canvas as the client area, the title and icon as the page's (which the
// program, in its worker, asks the page to set).
#include "platform/gl/GlWindowSystem.h"
#include "platform/subset/DefaultWindowHandling.h"
#include "platform/subset/EmbeddedResources.h"
#include "platform/subset/WindowClassTable.h"
#include "platform/subset/WindowCreation.h"
#include "platform/web/WebPlatform.h"

#include <emscripten.h>

#include <map>
#include <memory>
#include <string>

// An icon on the page is its .ico file, which the browser reads itself.
struct HICON__ {
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
};

namespace vorask::web {

namespace {

struct WindowRecord {
    std::string className;
    WNDPROC procedure;
    bool destroying;
};

WindowClassTable s_classes;
HWND s_window = nullptr; // the page has one canvas, so one window
WindowRecord s_record;
int s_canvasWidth = 0, s_canvasHeight = 0; // as the layer last set the canvas (SetCanvasSize)

bool s_shown = true; // the canvas is on the page before any window is made

// What the page does for the window, asked of it (platform/web/page/vorask-page.js).
// clang-format off
EM_JS(void, SetPageTitle, (const char* title), {
    Module.toPage({what: 'title', text: UTF8ToString(title)});
});

// The icon's .ico file, which the browser reads itself.
EM_JS(void, SetPageIcon, (const unsigned char* bytes, int size), {
    const copy = HEAPU8.slice(bytes, bytes + size);
    Module.toPage({what: 'icon', bytes: copy}, [copy.buffer]);
});

EM_JS(void, ShowCanvas, (int shown), {
    Module.toPage({what: 'shown', shown: !!shown});
});

// Whether a window exists decides which keys the page keeps from the browser.
EM_JS(void, TellThePageOfTheWindow, (int exists), {
    Module.toPage({what: 'window', exists: !!exists});
});

EM_JS(int, SetCanvasElementSize, (int width, int height), {
    if (!Module.canvas) return 0;
    Module.canvas.width = width;
    Module.canvas.height = height;
    return 1;
});
// clang-format on

void SetCanvasShown(bool shown) {
    s_shown = shown;
    ShowCanvas(shown ? 1 : 0);
}

BOOL Destroy(HWND handle) {
    if (handle == nullptr || handle != s_window || s_record.destroying) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    s_record.destroying = true;
    SendDestructionMessages(handle, SendToWindow);
    gl::WindowGoing(handle);
    SetCanvasShown(false);
    TellThePageOfTheWindow(0);
    s_window = nullptr;
    s_record = {};
    return TRUE;
}

} // namespace

bool SetCanvasSize(int width, int height) {
    if (!SetCanvasElementSize(width, height)) {
        return false;
    }
    s_canvasWidth = width;
    s_canvasHeight = height;
    return true;
}

void CanvasSize(int& width, int& height) {
    width = s_canvasWidth;
    height = s_canvasHeight;
}

HWND TheWindow() {
    return s_window;
}

bool IsWindow(HWND window) {
    return window != nullptr && window == s_window;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || s_record.procedure == nullptr) {
        return 0;
    }
    WNDPROC procedure = s_record.procedure; // the procedure may destroy the window
    return procedure(window, message, wParam, lParam);
}

} // namespace vorask::web

using namespace vorask;
using namespace vorask::web;

extern "C" __attribute__((weak)) const vorask::EmbeddedResource*
vorask_embedded_resources(std::size_t* count) {
    *count = 0;
    return nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE /*instance*/, LPCSTR iconName) {
    static std::map<unsigned, std::unique_ptr<HICON__>> s_icons;
    if (iconName == nullptr || !IS_INTRESOURCE(iconName)) {
        SetLastErrorCode(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(iconName));
    if (auto found = s_icons.find(id); found != s_icons.end()) {
        return found->second.get();
    }
    std::size_t count = 0;
    const EmbeddedResource* resources = vorask_embedded_resources(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (resources[i].id == id) {
            auto icon = std::make_unique<HICON__>(HICON__{resources[i].begin, resources[i].end});
            return s_icons.emplace(id, std::move(icon)).first->second.get();
        }
    }
    SetLastErrorCode(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE /*instance*/, LPCSTR /*cursorName*/) {
    static HICON__ s_arrow;
    return &s_arrow;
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
        return s_window != nullptr && s_record.className == name;
    });
    if (error != ERROR_SUCCESS) {
        SetLastErrorCode(error);
        return FALSE;
    }
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD /*extendedStyle*/, LPCSTR className, LPCSTR windowName, DWORD /*style*/,
                            int /*x*/, int /*y*/, int width, int height, HWND /*parent*/, HMENU /*menu*/,
                            HINSTANCE instance, LPVOID /*parameter*/) {
    const WindowClassRecord* record = s_classes.Find(className, instance);
    if (record == nullptr) {
        SetLastErrorCode(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (s_window != nullptr) {
        FailWithLayerError("The page holds one window, and it exists already.\r\n");
        return nullptr;
    }
    const int clientWidth = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
    const int clientHeight = width == CW_USEDEFAULT || height <= 0 ? 480 : height;
    if (!SetCanvasSize(clientWidth, clientHeight)) {
        FailWithLayerError("The page has no canvas to draw the window in.\r\n");
        return nullptr;
    }
    SetCanvasShown(false); // shown by ShowWindow, as a window created without WS_VISIBLE
    SetPageTitle(windowName ? windowName : "");
    if (record->icon != nullptr && record->icon->begin != nullptr) {
        SetPageIcon(record->icon->begin, static_cast<int>(record->icon->end - record->icon->begin));
    }

    const HWND handle = NewWindowHandle();
    s_window = handle;
    TellThePageOfTheWindow(1);
    s_record = WindowRecord{record->name, record->procedure, false};
    return FinishWindowCreation(handle, SendToWindow, Destroy);
}

BOOL WINAPI DestroyWindow(HWND window) {
    return Destroy(window);
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rectangle) {
    if (!IsWindow(window) || rectangle == nullptr) {
        SetLastErrorCode(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int width = 0, height = 0;
    CanvasSize(width, height);
    *rectangle = RECT{0, 0, width, height};
    return TRUE;
}

// The page draws no frame around the canvas: the window is its client area.
BOOL WINAPI GetWindowRect(HWND window, LPRECT rectangle) {
    return GetClientRect(window, rectangle);
}

BOOL WINAPI MoveWindow(HWND window, int /*x*/, int /*y*/, int width, int height, BOOL /*repaint*/) {
    if (!IsWindow(window)) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (width <= 0 || height <= 0) {
        SetLastErrorCode(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetCanvasSize(width, height);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    if (!IsWindow(window)) {
        SetLastErrorCode(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL wasVisible = s_shown ? TRUE : FALSE;
    SetCanvasShown(showCommand != SW_HIDE);
    return wasVisible;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return DefaultWindowHandling(window, message, Destroy);
}

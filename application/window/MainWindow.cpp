/*
 * Creates the game's window, answers its messages and takes it down again. The class must be
 * registered before a window can be made from it, and can be unregistered only once that window is
 * gone. The handle in s_mainWindow links the parts: the caller stores it after creation, the
 * procedure clears it when the window is destroyed, and DestroyMainWindow reads it to decide
 * whether there is anything to do.
 */
#include "application/window/MainWindow.h"

#include "application/window/ErrorText.h"
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "scene/Controller.h"

#include <string>

namespace vorask {

HWND s_mainWindow = nullptr;

namespace {

constexpr const char* kClassName = "Brindel's Main Window Class";
constexpr const char* kTitle = "Brindel's VORASK Game";
constexpr WORD kIconId = 107;
constexpr WORD kSmallIconId = 108;
constexpr LONG kClientWidth = 800;
constexpr LONG kClientHeight = 600;
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; // no sizing border, no maximise box
constexpr DWORD kExtendedStyle = WS_EX_OVERLAPPEDWINDOW;
constexpr WPARAM kEscapeCharacter = 27;

// The error text is taken before the box is shown, while the last error is still the failed call's.
void ReportFailure(const char* sentence, const char* caption) {
    const std::string text = sentence + GetLastErrorText();
    MessageBoxA(nullptr, text.c_str(), caption, MB_ICONERROR);
}

} // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kSmallIconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour here as its index plus one, so that index 0 is not mistaken
    // for a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BACKGROUND + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;

    const ATOM atom = RegisterClassExA(&windowClass);
    if (atom == 0) {
        ReportFailure("Windows failed to register the main window's class: ", "No Main Window Class");
    }
    return atom;
}

HWND CreateMainWindow(HINSTANCE instance, int showCommand) {
    HWND window = CreateWindowExA(kExtendedStyle, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        ReportFailure("Windows failed to create the main window: ", "No Main Window");
        return nullptr;
    }

    // The outer size is the measured frame plus the client size we want, whatever the desktop's frame.
    RECT windowRect{};
    RECT clientRect{};
    const char* failure = nullptr;
    if (!GetWindowRect(window, &windowRect)) {
        failure = "Windows failed to get the coordinates of the main window: ";
    } else if (!GetClientRect(window, &clientRect)) {
        failure = "Windows failed to get the dimensions of the main window's client area: ";
    } else {
        // The client rectangle starts at (0, 0), so its right and bottom are its size. An outer
        // width of 1000 around a client width of 984 means a frame of 16, which gives a new outer
        // width of 816.
        const LONG width = (windowRect.right - windowRect.left) - clientRect.right + kClientWidth;
        const LONG height = (windowRect.bottom - windowRect.top) - clientRect.bottom + kClientHeight;
        if (!MoveWindow(window, windowRect.left, windowRect.top, width, height, TRUE)) {
            failure = "Windows failed to resize the main window: ";
        }
    }
    if (failure != nullptr) {
        // Reported before the clean-up, because DestroyWindow could replace the last error that
        // the box describes. With a null caption MessageBoxA uses its default title.
        ReportFailure(failure, nullptr);
        if (!DestroyWindow(window)) {
            ReportFailure("Windows failed to destroy the main window after an error in creation: ", nullptr);
        }
        return nullptr;
    }

    // kStyle has no WS_VISIBLE, so the window first appears here, after the resize.
    ShowWindow(window, showCommand);
    return window;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        s_mainWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    // The character comes from TranslateMessage in the frame loop. The box runs a message loop of
    // its own inside this call, so the frame loop stands still while it is open. After No, the
    // character goes on to DefWindowProcA.
    if (message == WM_CHAR && wParam == kEscapeCharacter) {
        if (MessageBoxA(s_mainWindow, "Are you sure you want to quit?", "Exit Program?",
                        MB_YESNO | MB_ICONQUESTION) == IDYES) {
            PostQuitMessage(1);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool DestroyMainWindow() {
    // The handle is also null after the user closed the window, since WM_NCDESTROY has cleared it
    // by then.
    if (s_mainWindow == nullptr) {
        return true;
    }
    // DestroyWindow sends WM_NCDESTROY before it returns, so the procedure has already cleared
    // s_mainWindow when the teardown below starts.
    if (!DestroyWindow(s_mainWindow)) {
        ReportFailure("Windows failed to destroy the main window: ", "Couldn't Destroy Main Window");
        return false;
    }
    Graphics::ClearRenderables();
    Graphics::ResetLastDrawn();
    Graphics::ShutDown();
    ClearControllers();
    s_mainWindow = nullptr;
    return true;
}

bool UnregisterMainWindowClass(HINSTANCE instance) {
    if (!UnregisterClassA(kClassName, instance)) {
        ReportFailure("Windows failed to unregister the main window's class: ",
                      "Couldn't Unregister Main Window Class");
        return false;
    }
    return true;
}

} // namespace vorask

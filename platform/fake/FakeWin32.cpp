// The fake's Win32 services: window classes, windows, the message queue, message boxes, keyboard,
// performance counter and error texts, each recorded and answered as FakePlatform.h describes.
#include "platform/fake/FakeState.h"
#include "platform/subset/DefaultWindowHandling.h"
#include "platform/subset/KeyCharacters.h"
#include "platform/subset/SystemErrorText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace vorask::fake;
using namespace vorask::fake::detail;

namespace {

std::string FormatResource(LPCSTR name) {
    // Windows passes integer resource identifiers as pointers below 0x10000, which must not be
    // read as strings: identifier 32512 prints as #32512. Null is excluded first because it would
    // also pass the macro and print as #0.
    if (name != nullptr && IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    }
    return Format(name);
}

std::string FormatProcedure(WNDPROC procedure) {
    // A function pointer does not convert to const void*, so it goes through an integer. The
    // address depends on the build, so an expectation has to be formed from the same function.
    return procedure ? Hex(reinterpret_cast<std::uintptr_t>(procedure)) : "null";
}

// Sends a message to a window's procedure, as Windows does inside CreateWindowExA and DestroyWindow.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // Delivery itself is not logged; only the services the procedure calls in response are. An
    // absent window or procedure answers 0, which CreateWindowExA reads as a refusal of
    // WM_NCCREATE.
    auto found = GetState().windows.find(window);
    if (found == GetState().windows.end() || found->second.procedure == nullptr) {
        return 0;
    }
    WNDPROC procedure = found->second.procedure; // the call may change the window table
    return procedure(window, message, wParam, lParam);
}

// What DestroyWindow does once the call is recorded; also the default handling of WM_CLOSE.
BOOL Destroy(HWND window) {
    if (!GetState().windows.contains(window)) {
        GetState().lastError = ERROR_INVALID_WINDOW_HANDLE;
        return FALSE;
    }
    // The window stays in the table during both messages, so its procedure can still query it and
    // WindowExists is still true.
    Send(window, WM_DESTROY);
    Send(window, WM_NCDESTROY);
    // Erasing by handle, not through an iterator found earlier, stays valid when the procedure has
    // changed the window table.
    GetState().windows.erase(window);
    return TRUE;
}

// Fails a Win32 call the way Windows does: the last error says why, the result says that it failed.
template <typename Result>
Result Fail(std::uint32_t code, Result result) {
    // Callers name Result explicitly, since a bare nullptr or 0 would deduce the wrong type. The
    // last error is written only on failure, so a successful call leaves an earlier code in place,
    // as Win32 code must expect.
    GetState().lastError = code;
    return result;
}

} // namespace

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (auto failure = Record("LoadIconA", {Format(instance), FormatResource(iconName)})) {
        return Fail<HICON>(*failure, nullptr);
    }
    return NewHandle<HICON>("HICON");
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (auto failure = Record("LoadCursorA", {Format(instance), FormatResource(cursorName)})) {
        return Fail<HCURSOR>(*failure, nullptr);
    }
    return NewHandle<HCURSOR>("HCURSOR");
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr) {
        // The call is logged and counted before it is refused, because the members below cannot be
        // read through a null pointer.
        Record("RegisterClassExA", {"null"});
        return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
    }
    const WNDCLASSEXA& c = *windowClass;
    // Icon and cursor handles from the fake appear by label, such as HICON#1. A system colour
    // given as a brush is just a small number in a pointer, so COLOR_WINDOW + 1 appears as 0x6.
    auto failure = Record("RegisterClassExA", {
                                                  Member("cbSize", Format(c.cbSize)),
                                                  Member("style", Hex(c.style)),
                                                  Member("lpfnWndProc", FormatProcedure(c.lpfnWndProc)),
                                                  Member("cbClsExtra", Format(c.cbClsExtra)),
                                                  Member("cbWndExtra", Format(c.cbWndExtra)),
                                                  Member("hInstance", Format(c.hInstance)),
                                                  Member("hIcon", Format(c.hIcon)),
                                                  Member("hCursor", Format(c.hCursor)),
                                                  Member("hbrBackground", Format(c.hbrBackground)),
                                                  Member("lpszMenuName", FormatResource(c.lpszMenuName)),
                                                  Member("lpszClassName", Format(c.lpszClassName)),
                                                  Member("hIconSm", Format(c.hIconSm)),
                                              });
    if (failure) {
        return Fail<ATOM>(*failure, 0);
    }
    DWORD error = ERROR_SUCCESS;
    // An atom of 0 means refusal, and error then holds the reason that becomes the last error.
    const ATOM atom = GetState().classes.Register(&c, error);
    return atom != 0 ? atom : Fail<ATOM>(error, 0);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (auto failure = Record("UnregisterClassA", {Format(className), Format(instance)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    State& state = GetState();
    // The class table knows nothing of windows, so this callback tells it whether one of the given
    // class still exists. It compares against the class name each window copied at creation.
    const DWORD error = state.classes.Unregister(className, instance, [&](const std::string& name) {
        for (const auto& [handle, window] : state.windows) {
            if (window.className == name) {
                return true;
            }
        }
        return false;
    });
    return error == ERROR_SUCCESS ? TRUE : Fail<BOOL>(error, FALSE);
}

HWND WINAPI CreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID parameter) {
    auto failure =
        Record("CreateWindowExA", {Hex(extendedStyle), Format(className), Format(windowName), Hex(style),
                                   Format(x), Format(y), Format(width), Format(height), Format(parent),
                                   Format(menu), Format(instance), Format(parameter)});
    if (failure) {
        return Fail<HWND>(*failure, nullptr);
    }
    // The lookup runs before a handle is made, so a failed creation of this sort uses up no label
    // and the next window still gets the next number.
    const WindowClassRecord* record = GetState().classes.Find(className, instance);
    if (record == nullptr) {
        return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    }
    State& state = GetState();
    // Name and procedure are copied out of the class record, so the window does not depend on that
    // record once its messages start to run.
    WindowRecord window{record->name, record->procedure, state.defaultWindow, false};
    // As on Windows, CW_USEDEFAULT in x makes y irrelevant, so only x is tested.
    if (x != CW_USEDEFAULT) {
        window.rect.left = x;
        window.rect.top = y;
    }
    // The position must be settled first because right and bottom are measured from it. With the
    // default position (26, 26), a size of 800 by 600 gives (26, 26, 826, 626).
    if (width != CW_USEDEFAULT) {
        window.rect.right = window.rect.left + width;
        window.rect.bottom = window.rect.top + height;
    }
    HWND handle = NewHandle<HWND>("HWND");
    // The window must be in the table before the first message, since Send finds the procedure
    // there. WM_CREATE is sent only if WM_NCCREATE returned non-zero.
    state.windows.emplace(handle, window);
    // A procedure that refuses creation gets its window destroyed, and the caller gets null.
    if (Send(handle, WM_NCCREATE) == 0 || Send(handle, WM_CREATE) == -1) {
        // The shared helper is used instead of DestroyWindow, so the log shows no call the tested
        // code did not make. The last error is set after it, overriding whatever the procedure
        // left there.
        Destroy(handle);
        return Fail<HWND>(ERROR_INVALID_FUNCTION, nullptr);
    }
    return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
    if (auto failure = Record("DestroyWindow", {Format(window)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    return Destroy(window);
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rectangle) {
    if (auto failure = Record("GetWindowRect", {Format(window), Out(rectangle)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    auto found = GetState().windows.find(window);
    // The window is checked before the pointer, so when both are bad the error is
    // ERROR_INVALID_WINDOW_HANDLE.
    if (found == GetState().windows.end() || rectangle == nullptr) {
        return Fail<BOOL>(
            found == GetState().windows.end() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER, FALSE);
    }
    *rectangle = found->second.rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rectangle) {
    if (auto failure = Record("GetClientRect", {Format(window), Out(rectangle)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    const State& state = GetState();
    auto found = state.windows.find(window);
    if (found == state.windows.end() || rectangle == nullptr) {
        return Fail<BOOL>(
            found == state.windows.end() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER, FALSE);
    }
    const RECT& outer = found->second.rect;
    // With the defaults, the outer 640 by 480 loses 8 + 8 across and 31 + 8 down, leaving 624 by
    // 441. A window smaller than its frame would come out negative, so the result below is held at
    // 0.
    const LONG width = outer.right - outer.left - state.frameLeft - state.frameRight;
    const LONG height = outer.bottom - outer.top - state.frameTop - state.frameBottom;
    *rectangle = RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (auto failure = Record("MoveWindow", {Format(window), Format(x), Format(y), Format(width),
                                             Format(height), Format(repaint)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    auto found = GetState().windows.find(window);
    if (found == GetState().windows.end()) {
        return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    // The arguments are a position and a size while the record keeps edges: (10, 20) with 300 by
    // 200 is stored as (10, 20, 310, 220).
    found->second.rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    if (auto failure = Record("ShowWindow", {Format(window), Format(showCommand)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    auto found = GetState().windows.find(window);
    if (found == GetState().windows.end()) {
        return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    // The result is the earlier visibility, not success: showing a new window returns FALSE. A
    // failure returns FALSE as well and differs only in the last error.
    const BOOL wasVisible = found->second.visible ? TRUE : FALSE;
    found->second.visible = showCommand != SW_HIDE;
    return wasVisible;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record("DefWindowProcA", {Format(window), Hex(message), Format(wParam), Format(lParam)});
    // Destroy is handed over as the way to close a window, so a WM_CLOSE handled here logs
    // DefWindowProcA but no DestroyWindow.
    return DefaultWindowHandling(window, message, Destroy);
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (auto failure = Record("PeekMessageA", {Out(message), Format(window), Format(filterMin),
                                               Format(filterMax), Format(removeMessage)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    // Removal is one bit among the flags, so it is masked out instead of compared; without it the
    // message stays queued and the next call sees it again. The window and filter arguments are
    // logged but do not affect the choice of message.
    return GetState().queue.Peek(*message, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    Record("TranslateMessage", {Format(message->hwnd), Hex(message->message), Format(message->wParam)});
    return GetState().queue.Translate(*message) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    Record("DispatchMessageA", {Format(message->hwnd), Hex(message->message), Format(message->wParam)});
    // A message without a window, such as WM_QUIT, has no procedure to run. It answers 0 and
    // leaves the last error alone.
    if (message->hwnd == nullptr) {
        return 0;
    }
    // A window can be destroyed while messages for it are still queued. Send would answer a plain
    // 0 for it, so the check is made here to set the last error as well.
    if (!GetState().windows.contains(message->hwnd)) {
        return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
    }
    return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    Record("PostQuitMessage", {Format(exitCode)});
    // The quit is kept by the queue apart from posted messages, which is how PeekMessageA can hold
    // it back until they are gone.
    GetState().queue.PostQuit(exitCode);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (auto failure = Record("MessageBoxA", {Format(owner), Format(text), Format(caption), Hex(type)})) {
        return Fail<int>(*failure, 0);
    }
    State& state = GetState();
    // Each box takes one answer from the front, whatever buttons it shows. A scripted failure
    // returns earlier and leaves the answers for later boxes.
    if (!state.messageBoxAnswers.empty()) {
        const int answer = state.messageBoxAnswers.front();
        state.messageBoxAnswers.pop_front();
        return answer;
    }
    // The low four bits of the type select the buttons and higher bits the icon. MB_YESNO |
    // MB_ICONQUESTION is 0x24, which masks to 4 and answers IDYES.
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

SHORT WINAPI VkKeyScanA(CHAR character) {
    // A one-character view is quoted because Format would take a char as an integer and log its
    // code, and a lone character has no terminator.
    Record("VkKeyScanA", {Quote(std::string_view(&character, 1))});
    return KeyScan(character);
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    if (auto failure = Record("GetAsyncKeyState", {Format(virtualKey)})) {
        return Fail<SHORT>(*failure, 0);
    }
    // Reading does not clear the state, so a key stays as scripted until SetKeyState changes it.
    // Windows marks a key that is down with the top bit, so a script for a held key must set it.
    auto found = GetState().keyStates.find(virtualKey);
    return found == GetState().keyStates.end() ? 0 : found->second;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (auto failure = Record("QueryPerformanceFrequency", {Out(frequency)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    frequency->QuadPart = GetState().counterFrequency;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (auto failure = Record("QueryPerformanceCounter", {Out(count)})) {
        return Fail<BOOL>(*failure, FALSE);
    }
    State& state = GetState();
    // Readings of 100 and 250 give 100, 250, 250 and so on, because the last one is remembered. A
    // scripted failure returns before this point and uses up no reading.
    if (!state.counterReadings.empty()) {
        state.lastCounterReading = state.counterReadings.front();
        state.counterReadings.pop_front();
    }
    count->QuadPart = state.lastCounterReading;
    return TRUE;
}

DWORD WINAPI GetLastError() {
    // Asking for the error is itself logged and counted, so it appears in expected call lists.
    // Neither the recording nor the read changes the stored code.
    Record("GetLastError", {});
    return GetState().lastError;
}

void WINAPI SetLastError(DWORD errorCode) {
    Record("SetLastError", {Format(errorCode)});
    GetState().lastError = errorCode;
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                            DWORD size, va_list* arguments) {
    auto failure = Record("FormatMessageA", {Hex(flags), Format(source), Format(messageId),
                                             Format(languageId), Out(buffer), Format(size), Out(arguments)});
    if (failure) {
        return Fail<DWORD>(*failure, 0);
    }
    State& state = GetState();
    const char* text = nullptr;
    // A scripted text takes precedence over the built-in one for the same code. The pointer
    // borrows the map's string, which stays unchanged until the copy below is finished.
    if (auto scripted = state.errorTexts.find(messageId); scripted != state.errorTexts.end()) {
        text = scripted->second.c_str();
    } else {
        text = SystemErrorText(messageId);
    }
    // Buffers are counted until LocalFree, so a test sees one that is never freed.
    const auto allocate = [](std::size_t size) -> void* {
        // This malloc pairs with the std::free in LocalFree and Reset; all three must use the same
        // allocator.
        void* allocation = std::malloc(size);
        if (allocation != nullptr) {
            GetState().allocations.insert(allocation);
            // The label lets the log show HLOCAL#1 where the real address would differ from run to
            // run.
            GetState().handleLabels[allocation] = NextLabel("HLOCAL");
        }
        return allocation;
    };
    DWORD error = ERROR_SUCCESS;
    // The copying code asks for memory through the callback, so a buffer it hands to the caller is
    // already counted and labelled. A count of 0 means failure, with the reason in error.
    const DWORD count = CopyMessageText(flags, text, buffer, size, allocate, error);
    return count != 0 ? count : Fail<DWORD>(error, 0);
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    // Recording has to come before the label is erased below, or the log would show a bare
    // address.
    Record("LocalFree", {Format(memory)});
    if (memory == nullptr) {
        return nullptr;
    }
    State& state = GetState();
    // Erasing doubles as the ownership check: a pointer not handed out here, or one already freed,
    // removes nothing and never reaches std::free. As on Windows, failure returns the handle
    // itself and success returns null.
    if (state.allocations.erase(memory) == 0) {
        return Fail<HLOCAL>(ERROR_INVALID_HANDLE, memory);
    }
    // The allocator may reuse this address, and a label left behind would then name an unrelated
    // pointer.
    state.handleLabels.erase(memory);
    std::free(memory);
    return nullptr;
}

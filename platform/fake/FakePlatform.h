// The fake platform: every Win32, Direct3D 9 and D3DX service of platform/Win32.h and platform/Direct3D9.h,
// recording each call and answering from a script. Unit tests link vorask_platform_fake instead of the real
// layer, so they need no display and no GPU, and can assert the exact calls a piece of system code makes.
//
// Contract:
//   - Every service call, free function or interface method, appends one Call to the log, in call order.
//     Methods are logged as "Interface::Method" (e.g. "IDirect3DDevice9::SetRenderState").
//   - Arguments are logged as text: integers in decimal; flags, colours and raw pointers in hexadecimal
//     ("0x10"); null pointers as "null"; out-parameters as "out"; strings quoted with C escapes; handles and
//     fake objects by their label ("HWND#1", "IDirect3DDevice9#1"); structures as "member=value" entries.
//     Format() builds the same text for an expectation.
//   - Behaviour is Windows' where system code relies on it: classes must be registered before windows are
//     created from them, CreateWindowExA sends WM_NCCREATE and WM_CREATE, DestroyWindow sends WM_DESTROY
//     then WM_NCDESTROY before it returns, DefWindowProcA destroys a window on WM_CLOSE, PostQuitMessage
//     makes PeekMessageA return WM_QUIT once no other message is queued, failures set the last-error code.
//   - A scripted failure (FailCall) makes that call do nothing but fail: Win32 services return 0 or null
//     and set the last error to the scripted code; Direct3D methods return the scripted code as HRESULT.
//   - Fake COM objects live until Reset(), also after their final Release, so a call through a released
//     object is recorded as a violation instead of crashing.
// Reset() returns everything to the initial state; tests call it in SetUp.
#pragma once

#include "platform/Direct3D9.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorask::fake {

struct Call {
    std::string service;                // "CreateWindowExA", "IDirect3DDevice9::Clear"
    std::string object;                 // the label of the object a method ran on; empty for functions
    std::vector<std::string> arguments; // formatted as described above
    std::vector<float> values;          // float payload of data calls (matrices, shader constants)

    // "service(argument, argument, ...)"
    std::string Text() const;
};

void Reset();

// The log.
const std::vector<Call>& Calls();
std::vector<std::string> CallTexts();                        // Text() of every call
std::vector<std::string> CallTexts(std::string_view prefix); // of the calls whose service starts with prefix
std::vector<Call> CallsTo(std::string_view service);
void ClearCalls(); // forget the log, keep windows, objects, counts and scripts

// Formatting, for expectations.
template <std::integral Integer>
std::string Format(Integer value) {
    return std::to_string(value);
}
template <typename Enum>
requires std::is_enum_v<Enum> std::string Format(Enum value) {
    return std::to_string(static_cast<std::underlying_type_t<Enum>>(value));
}
std::string Format(double value);
std::string Format(std::nullptr_t);
std::string Format(const void* pointer); // a label, "null", or hexadecimal
std::string Format(const char* text);    // quoted, or "null"
std::string Hex(std::uint64_t value);
std::string Quote(std::string_view text);

// Failures: the nth call (1-based, counted from Reset) of service fails with code: the last-error code for
// Win32 services, the HRESULT (as its 32 bits) for Direct3D methods, unused where a failure reports nothing.
void FailCall(std::string_view service, int nth, std::uint32_t code = ERROR_INVALID_FUNCTION);

// Message boxes answer in script order; once the script is used up they answer with their first button
// (IDOK for MB_OK, IDYES for MB_YESNO), as Enter on Windows' default button would.
void AnswerMessageBoxes(std::initializer_list<int> answers);

// Keyboard: GetAsyncKeyState returns the scripted state of a virtual key (0 when none is set).
void SetKeyState(int virtualKey, SHORT state);

// Performance counter: the frequency (default 1000000 counts per second) and the readings the counter
// returns one by one; after the last one it keeps returning it (0 when none is scripted).
void SetCounterFrequency(LONGLONG frequency);
void QueueCounterReadings(std::initializer_list<LONGLONG> readings);

// Message queue: PeekMessageA removes queued messages in order, then a pending quit.
void QueueMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
std::vector<MSG> PendingMessages(); // what PeekMessageA would still return, the pending quit last

// Window geometry: a window created with CW_USEDEFAULT gets this outer rectangle, and its client area is
// the outer rectangle less these frame thicknesses. Defaults: (26, 26, 666, 506), frame 8, 31, 8, 8.
void SetWindowGeometry(RECT defaultWindow, LONG frameLeft, LONG frameTop, LONG frameRight, LONG frameBottom);

// Windows and classes as the fake sees them.
bool WindowExists(HWND window);
int WindowCount();
RECT WindowRect(HWND window);
bool IsWindowShown(HWND window);
bool ClassRegistered(std::string_view className);

// FormatMessageA's texts: Windows' sentences for the codes the platform sets, plus any scripted here.
// A code without a text makes FormatMessageA fail with ERROR_MR_MID_NOT_FOUND.
void SetErrorText(DWORD code, std::string text);
int OutstandingAllocations(); // FormatMessageA buffers not yet given to LocalFree

// Shader constants: the names GetConstantByName finds. By default every name is found.
void DeclareShaderConstants(std::initializer_list<std::string_view> names);

// COM objects.
struct ObjectInfo {
    std::string label; // "IDirect3DVertexBuffer9#2"
    ULONG references;
};
std::vector<ObjectInfo> LiveObjects(); // objects whose count has not reached 0, in creation order
std::vector<std::string> Violations(); // calls made through objects after their final Release
// The bytes of a fake vertex or index buffer, by label; empty when there is no such buffer.
std::vector<std::uint8_t> BufferContents(std::string_view label);

} // namespace vorask::fake

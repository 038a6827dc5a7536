// MessageBoxA as a modal box on the page (page/vorask-page.js draws it, with the keys of the Windows box).
// The program waits inside the call while the browser runs, so no frame is drawn until it is answered; the
// keys pressed meanwhile are the box's.
#include "platform/Win32.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_ASYNC_JS(int, ShowModal, (const char* caption, const char* text, int yesNo, int error), {
    const answer = new Promise((resolve) => { Module.boxAnswered = resolve; });
    Module.toPage({what: 'box', caption: UTF8ToString(caption), text: UTF8ToString(text), yesNo: !!yesNo,
                   error: !!error});
    return await answer;
});
// clang-format on

} // namespace

int WINAPI MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) {
    const bool yesNo = (type & 0xF) == MB_YESNO;
    return ShowModal(caption ? caption : "Error", text ? text : "", yesNo ? 1 : 0,
                     (type & MB_ICONERROR) == MB_ICONERROR ? 1 : 0);
}

// MessageBoxA as a modal box in the page: the text, the caption, OK or Yes and No, with the keys of the
// Windows box: the first button has the focus; Return and Space press the focused button; the arrow keys
// and Tab move the focus between the buttons (and keep it in the box); Y and N answer a Yes/No box, which
// has no Escape answer, while Escape answers an OK box. The program waits inside the call while the
// browser runs, so no frame is drawn until it is answered. The text goes to the console as well, where a
// page nobody watches is read.
#include "platform/web/WebPlatform.h"

#include <emscripten.h>

namespace vorask::web {

namespace {

bool s_open = false;

// clang-format off
EM_ASYNC_JS(int, ShowModal, (const char* caption, const char* text, int yesNo, int error), {
    const title = UTF8ToString(caption), message = UTF8ToString(text);
    (error ? console.error : console.log)(title + ': ' + message);
    return await new Promise((resolve) => {
        const veil = document.createElement('div');
        veil.id = 'message-box';
        veil.setAttribute('role', 'dialog');
        veil.setAttribute('aria-modal', 'true');
        veil.style.cssText = 'position:fixed;inset:0;display:flex;align-items:center;justify-content:center;' +
                             'background:rgba(0,0,0,0.4);z-index:10';
        const box = document.createElement('div');
        box.style.cssText = 'background:#f0f0f0;color:#000;font:14px sans-serif;min-width:280px;max-width:560px;' +
                            'border:1px solid #888;box-shadow:0 4px 16px rgba(0,0,0,0.5)';
        const head = document.createElement('div');
        head.className = 'caption';
        head.textContent = title;
        head.style.cssText = 'background:#fff;padding:6px 10px;border-bottom:1px solid #ccc';
        const body = document.createElement('p');
        body.className = 'text';
        body.textContent = message;
        body.style.cssText = 'margin:18px 14px;white-space:pre-wrap';
        const row = document.createElement('div');
        row.style.cssText = 'text-align:right;padding:10px;background:#e8e8e8';
        box.append(head, body, row);
        veil.appendChild(box);
        const answers = yesNo ? [['Yes', 6], ['No', 7]] : [['OK', 1]];
        const finish = (answer) => {
            document.removeEventListener('keydown', onKey, true);
            veil.remove();
            resolve(answer);
        };
        const buttons = () => Array.prototype.slice.call(row.children);
        const focused = () => Math.max(0, buttons().indexOf(document.activeElement));
        const onKey = (event) => {
            const key = event.key;
            let answer = 0;
            if (key === 'Enter' || key === ' ') {
                answer = answers[focused()][1];
            } else if (key === 'Escape' && !yesNo) {
                answer = 1;
            } else if (yesNo && (key === 'y' || key === 'Y')) {
                answer = 6;
            } else if (yesNo && (key === 'n' || key === 'N')) {
                answer = 7;
            } else if (['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'Tab'].indexOf(key) >= 0) {
                const list = buttons();
                const back = key === 'ArrowLeft' || key === 'ArrowUp' || (key === 'Tab' && event.shiftKey);
                list[(focused() + (back ? list.length - 1 : 1)) % list.length].focus();
            } else {
                return; // the browser's own keys stay the browser's
            }
            event.preventDefault();
            event.stopPropagation();
            if (answer) {
                finish(answer);
            }
        };
        // No destructuring: emscripten 3.1.6's JavaScript minifier mangles it.
        answers.forEach((entry) => {
            const button = document.createElement('button');
            button.textContent = entry[0];
            button.style.cssText = 'min-width:80px;margin-left:8px';
            button.addEventListener('click', () => finish(entry[1]));
            row.appendChild(button);
        });
        document.addEventListener('keydown', onKey, true);
        document.body.appendChild(veil);
        row.firstChild.focus();
    });
});
// clang-format on

} // namespace

bool MessageBoxOpen() {
    return s_open;
}

} // namespace vorask::web

using namespace vorask::web;

int WINAPI MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT type) {
    const bool yesNo = (type & 0xF) == MB_YESNO;
    s_open = true;
    const int answer = ShowModal(caption ? caption : "Error", text ? text : "", yesNo ? 1 : 0,
                                 (type & MB_ICONERROR) == MB_ICONERROR ? 1 : 0);
    s_open = false;
    return answer;
}

// The page's side of the program (the program's side is platform/web/ProgramWorker.js): starts the program
// in a dedicated worker, hands it the canvas as an OffscreenCanvas, and serves what the program asks of the
// page: the page's title and icon for the window's, the canvas shown or hidden, message boxes, the lines it
// prints. It forwards the keyboard and the focus; nothing runs on the page's thread for a frame.
//   startProgram({script, canvas, dataFolder, args, print, printErr, running, exited, failed}) -> Worker, or null
// script is the program's .js, dataFolder an absolute URL or null, args its command-line arguments; the
// callbacks get a line, nothing, the exit status, and the text of what stopped the program from starting.
'use strict';

// The KeyboardEvent.code values the program takes as keys (VirtualKeyFromCode in platform/web/Keyboard.cpp):
// while a window exists and no box is open, the page does not act on them itself (Space scrolling, Tab
// moving the focus). Every other key stays the browser's (reload, developer tools).
const programKeys = /^(Key[A-Z]|Digit[0-9]|Escape|Enter|NumpadEnter|Space|Backspace|Tab)$/;

// A modal box over the page with the Windows box's keys: the first button has the focus; Return and Space
// press the focused button; the arrow keys and Tab move the focus between the buttons (and keep it in the
// box); Y and N answer a Yes/No box, which has no Escape answer, while Escape answers an OK box. Resolves to
// IDOK (1), IDYES (6) or IDNO (7). The text goes to the console as well, where a page nobody watches is read.
function showMessageBox(caption, text, yesNo, error) {
    (error ? console.error : console.log)(caption + ': ' + text);
    return new Promise((resolve) => {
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
        head.textContent = caption;
        head.style.cssText = 'background:#fff;padding:6px 10px;border-bottom:1px solid #ccc';
        const body = document.createElement('p');
        body.className = 'text';
        body.textContent = text;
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
        const buttons = () => Array.from(row.children);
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
            } else if (['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'Tab'].includes(key)) {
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
        for (const [label, answer] of answers) {
            const button = document.createElement('button');
            button.textContent = label;
            button.style.cssText = 'min-width:80px;margin-left:8px';
            button.addEventListener('click', () => finish(answer));
            row.appendChild(button);
        }
        document.addEventListener('keydown', onKey, true);
        document.body.appendChild(veil);
        row.firstChild.focus();
    });
}

function startProgram({ script, canvas, dataFolder = null, args = [], print = console.log, printErr = console.error,
                        running = () => {}, exited = () => {}, failed = console.error }) {
    if (typeof canvas.transferControlToOffscreen !== 'function') {
        failed('The program could not start: this browser cannot hand the canvas to a worker (no OffscreenCanvas)');
        return null;
    }
    const url = new URL(script, location.href);
    for (const arg of args) url.searchParams.append('arg', arg);
    const worker = new Worker(url.href);
    let started = false; // the worker's script has loaded and begun
    let windowExists = false;
    let boxOpen = false;
    let iconUrl = null;
    let ended = false; // the program's own report and the runtime's may both say it ended

    worker.addEventListener('error', (event) => {
        event.preventDefault();
        failed(started ? `The program could not start: ${event.message}`
                       : `The program could not start: ${script} could not be loaded from ${url.origin}${url.pathname}`);
    });
    const offscreen = canvas.transferControlToOffscreen();
    worker.postMessage({ what: 'start', canvas: offscreen, dataFolder }, [offscreen]);

    worker.addEventListener('message', async (event) => {
        const message = event.data;
        switch (message.what) {
        case 'started': started = true; break;
        case 'running': running(); break;
        case 'print': print(message.text); break;
        case 'printErr': printErr(message.text); break;
        case 'failed': failed(message.text); break;
        case 'exit':
            if (!ended) exited(message.status);
            ended = true;
            break;
        case 'title': document.title = message.text; break;
        case 'icon': {
            if (iconUrl) URL.revokeObjectURL(iconUrl);
            iconUrl = URL.createObjectURL(new Blob([message.bytes], { type: 'image/x-icon' }));
            let link = document.querySelector('link[rel="icon"]');
            if (!link) {
                link = document.createElement('link');
                link.rel = 'icon';
                document.head.appendChild(link);
            }
            link.href = iconUrl;
            break;
        }
        case 'shown': canvas.style.visibility = message.shown ? 'visible' : 'hidden'; break;
        case 'window': windowExists = message.exists; break;
        case 'box': {
            boxOpen = true;
            const answer = await showMessageBox(message.caption, message.text, message.yesNo, message.error);
            boxOpen = false;
            worker.postMessage({ what: 'answer', answer });
            break;
        }
        }
    });

    // Keys go to the program with the time they came; over a message box only their release counts (a key
    // let go there is up for the game too), and the box's own handling stays the box's.
    const onKey = (event) => {
        worker.postMessage({ what: 'input', kind: event.type === 'keydown' ? 'down' : 'up', code: event.code,
                             repeat: event.repeat, overBox: boxOpen, time: performance.now() });
        if (windowExists && !boxOpen && programKeys.test(event.code)) event.preventDefault();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('blur', () => worker.postMessage({ what: 'input', kind: 'blur' }));
    document.addEventListener('visibilitychange', () => {
        if (document.hidden) worker.postMessage({ what: 'input', kind: 'blur' });
    });
    return worker;
}

// The program's side of the page: the web build runs in a dedicated worker, off the page's main thread, so
// the page's thread does no frame work and never waits on the program. The page (page/vorask-page.js)
// starts the worker, hands it the canvas as an OffscreenCanvas and serves its requests; this script, placed
// ahead of emscripten's runtime, holds the program back until the canvas has arrived and carries messages
// both ways:
//   to the page:   started, running, print, printErr, failed (what stopped the start), exit, title, icon,
//                  shown, window (whether one exists), box (a message box to show);
//   from the page: start (the canvas and the data folder), input (a key, the focus lost, the page hidden),
//                  answer (the button that closed the box).
// The worker's own URL carries the program's arguments, one "arg" parameter each.
Module.toPage = (message, transfer) => self.postMessage(message, transfer || []);
Module.toPage({what: 'started'});

Module.arguments = new URLSearchParams(self.location.search).getAll('arg');
Module.print = (text) => Module.toPage({what: 'print', text: text});
Module.printErr = (text) => Module.toPage({what: 'printErr', text: text});
Module.onExit = (status) => Module.toPage({what: 'exit', status: status});
Module.onAbort = (what) => Module.toPage({what: 'failed', text: 'The program could not start: ' + what});

// The program's .wasm beside its .js, fetched here so that a missing or unreadable one is named with its
// address (emscripten's own fallback in a worker reads an error page as an empty module).
Module.instantiateWasm = (imports, receiveInstance) => {
    const name = self.location.pathname.replace(/^.*\//, '').replace(/\.js$/, '.wasm');
    const url = new URL(name, self.location.href).href;
    const failed = (text) => Module.toPage({what: 'failed', text: 'The program could not start: ' + text});
    fetch(url, {credentials: 'same-origin'})
        .then((response) => {
            if (!response.ok) throw new Error((response.status + ' ' + response.statusText).trim());
            return response.arrayBuffer(); // whatever type the server names it with
        })
        .then((bytes) => WebAssembly.instantiate(bytes, imports).then(
                  (result) => receiveInstance(result.instance),
                  (error) => failed(name + ' from ' + url + ' could not be instantiated (' + error.message + ')')),
              (error) => failed(name + ' could not be loaded from ' + url + ' (' + error.message + ')'));
    return {};
};

// Input from the page, in order, for the message pump to take (platform/web/MessageQueue.cpp).
Module.pageInput = [];
Module.boxAnswered = null; // resolves the open message box's promise

(function() {
    let started = null; // the page's start message, once it has come
    let waiting = false; // the runtime is held back until it comes
    let replacementData = null, onlyListed = false;

    // Each download of the data folder must succeed: an error page is not a data file.
    async function download(folder, name) {
        const url = new URL(name, folder).href;
        let response;
        try {
            response = await fetch(url);
        } catch (error) {
            throw new Error(name + ' could not be loaded from ' + url + ': ' + error.message);
        }
        if (!response.ok) {
            throw new Error((name + ' could not be loaded from ' + url + ': ' + response.status + ' ' +
                             response.statusText).trim());
        }
        return response;
    }

    // index.html?data=FOLDER/ plays with other data: each file FOLDER/contents.json lists (a JSON array
    // of names) replaces the packaged file of that name, or joins them; {"only": [names]} makes data/
    // those files alone.
    function loadDataFolder(folder) {
        Module.addRunDependency('data folder');
        download(folder, 'contents.json')
            .then((response) => response.json().catch(() => {
                throw new Error('contents.json from ' + folder + ' is not a JSON list of names');
            }))
            .then((contents) => {
                onlyListed = !Array.isArray(contents) && contents !== null && Array.isArray(contents.only);
                const names = onlyListed ? contents.only : contents;
                if (!Array.isArray(names) ||
                    !names.every((name) => typeof name === 'string' && /^[^/\\]+$/.test(name))) {
                    throw new Error('contents.json from ' + folder + ' is not a JSON list of file names');
                }
                return Promise.all(names.map((name) => download(folder, name)
                                                           .then((response) => response.arrayBuffer())
                                                           .then((bytes) => ({name: name, bytes: new Uint8Array(bytes)}))));
            })
            .then((files) => {
                replacementData = files;
                Module.removeRunDependency('data folder');
            })
            .catch((error) => Module.toPage(
                       {what: 'failed', text: 'The data folder could not be loaded: ' + error.message}));
    }

    function begin(message) {
        Module.canvas = message.canvas;
        if (message.dataFolder) {
            loadDataFolder(message.dataFolder);
        }
    }

    self.onmessage = (event) => {
        const message = event.data;
        if (message.what === 'start') {
            started = message;
            if (waiting) {
                begin(message);
                Module.removeRunDependency('page');
            }
        } else if (message.what === 'input') {
            Module.pageInput.push(message);
        } else if (message.what === 'answer' && Module.boxAnswered) {
            const answered = Module.boxAnswered;
            Module.boxAnswered = null;
            answered(message.answer);
        }
    };

    (Module.preRun = Module.preRun || []).push(() => {
        if (started) {
            begin(started);
        } else {
            waiting = true;
            Module.addRunDependency('page');
        }
    });

    Module.onRuntimeInitialized = () => {
        if (onlyListed) {
            for (const name of FS.readdir('/data')) {
                if (name !== '.' && name !== '..') FS.unlink('/data/' + name);
            }
        }
        for (const file of replacementData || []) FS.writeFile('/data/' + file.name, file.bytes);
        Module.toPage({what: 'running'});
    };
})();

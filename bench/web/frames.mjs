// The web build's frame against a plain WebGL 2 page (floor.html) drawing the same scene, both in headless
// Chromium, each page in a fresh tab, the two in turn each round. The web build runs its program in a
// worker; the floor draws on the page's main thread.
//   - main-thread time per frame, paced by the browser's animation frames: the page's main thread's busy
//     time (Chromium's TaskDuration: every task it ran, scripts, style, layout and paint) over the measured
//     seconds, divided by the frames the contender drew in them;
//   - the frame's own work, wherever it runs (the floor on the page's thread, the web build in its worker):
//     from the start of an animation-frame callback to the next request of one, the median over the frames;
//   - the CPU of every process of the browser per presented frame, paced: the user and system time
//     (/proc/PID/stat) of every process this one started (the browser, its renderers, GPU and utility
//     processes) over the measured seconds, divided by the frames the contender drew in them;
//   - frames a second unpaced: animation frames handed out at once (through a message channel) instead of
//     at the display's rate, in the thread that draws.
// Usage: node bench/web/frames.mjs SITE DATA ROUNDS SECONDS OUTPUT [PRESENTS]
//   PRESENTS, a comma-separated list of floor.html's ?present= ways (blit, blit-upright, ...), measures the
//   floor drawn each of those ways too, as "floor:WAY": what each way of presenting costs.
//   SITE is the web build's site folder, DATA the folder with the meshes the floor page fetches, SECONDS
//   the length of each measured run. OUTPUT gets {"rounds": [{"ours": {...}, "floor": {...}}, ...]}, with
//   mainMs, frameMs, frames (the count the median is of), cpuMs and fps for each.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../../tests/web/support.mjs';

const [site, data, roundsText, secondsText, output, presents] = process.argv.slice(2);
if (!output) {
    console.error('usage: node bench/web/frames.mjs SITE DATA ROUNDS SECONDS OUTPUT');
    process.exit(2);
}
const rounds = Number(roundsText), seconds = Number(secondsText);
const here = path.dirname(fileURLToPath(import.meta.url));

// Wraps requestAnimationFrame in the scope the contender draws from (the page, or the program's worker)
// before its own scripts run. Paced, the browser's frames are kept and each callback timed up to the next
// request; unpaced, a callback is handed out as soon as it is asked for.
function instrument(unpaced) {
    const scope = globalThis;
    const real = scope.requestAnimationFrame.bind(scope);
    const measured = { times: [], frames: 0, started: null };
    scope.__vorask_frames = measured;
    if (unpaced) {
        const channel = new MessageChannel();
        const waiting = [];
        channel.port1.onmessage = () => {
            measured.frames++;
            waiting.shift()(performance.now());
        };
        scope.requestAnimationFrame = (callback) => {
            waiting.push(callback);
            channel.port2.postMessage(0);
            return 1;
        };
        return;
    }
    scope.requestAnimationFrame = (callback) => {
        if (measured.started !== null) {
            measured.times.push(performance.now() - measured.started);
            measured.started = null;
        }
        return real((time) => {
            measured.frames++;
            measured.started = performance.now();
            callback(time);
        });
    };
}

// The processor time, in milliseconds, of every process below this one (the browser and all it started),
// read from /proc: utime and stime, in clock ticks of 1/100 s. A process that ends between two readings
// takes its time with it; the contender's own processes live through its measured seconds.
function browserCpuMs() {
    const parents = new Map(), ticks = new Map();
    for (const name of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        let stat;
        try {
            stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
        } catch {
            continue; // gone meanwhile
        }
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        parents.set(Number(name), Number(fields[1]));
        ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    }
    let total = 0;
    for (const [pid, parent] of parents) {
        for (let up = parent, depth = 0; up > 1 && depth < 64; up = parents.get(up) ?? 0, depth++) {
            if (up === process.pid) {
                total += ticks.get(pid);
                break;
            }
        }
    }
    return total * 10;
}

// The page's main thread's busy time so far, in milliseconds.
async function mainThreadBusy(session) {
    const { metrics } = await session.send('Performance.getMetrics');
    return 1000 * metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// One run of a contender: ours is instrumented in its worker (the site serves it an instrumented
// vorask.js), the floor on its page.
async function measure(browser, url, inWorker, unpaced) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    if (!inWorker) await page.addInitScript(instrument, unpaced);
    const session = await context.newCDPSession(page);
    await session.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.goto(inWorker ? `${url}ours-${unpaced ? 'unpaced' : 'paced'}.html` : url);
    await page.waitForFunction(() => document.getElementById('status')?.textContent === 'Running.',
                               null, { timeout: 60000, polling: 100 });
    const scope = inWorker ? page.workers()[0] : page;
    await page.waitForTimeout(1000); // warm-up: shaders compiled, caches filled
    await scope.evaluate(() => {
        globalThis.__vorask_frames.times = [];
        globalThis.__vorask_frames.frames = 0;
    });
    const busyBefore = await mainThreadBusy(session);
    const cpuBefore = browserCpuMs();
    const start = Date.now();
    await page.waitForTimeout(1000 * seconds);
    const result = await scope.evaluate(() => ({ times: globalThis.__vorask_frames.times,
                                                 frames: globalThis.__vorask_frames.frames }));
    const cpu = browserCpuMs() - cpuBefore;
    const busy = (await mainThreadBusy(session)) - busyBefore;
    const elapsed = (Date.now() - start) / 1000;
    await context.close();
    if (errors.length) throw new Error(`${url}: ${errors.join('; ')}`);
    if (!unpaced && result.frames < 10) throw new Error(`${url}: only ${result.frames} frames in ${elapsed} s`);
    const sorted = result.times.sort((a, b) => a - b);
    return { frameMs: sorted.length ? sorted[Math.floor(sorted.length / 2)] : null, frames: sorted.length,
             mainMs: busy / result.frames, cpuMs: cpu / result.frames, fps: result.frames / elapsed };
}

// The web build's page, program and module again under other names, the program with the instrument ahead
// of it, for each kind of run: ours-paced.html runs vorask-paced.js, ours-unpaced.html vorask-unpaced.js.
const ourPage = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
const program = fs.readFileSync(path.join(site, 'vorask.js'));
const extra = new Map([['/floor.html', fs.readFileSync(path.join(here, 'floor.html'))]]);
for (const [kind, unpaced] of [['paced', false], ['unpaced', true]]) {
    if (!ourPage.includes("script: 'vorask.js'")) throw new Error(`${site}/index.html does not start vorask.js`);
    extra.set(`/ours-${kind}.html`, Buffer.from(ourPage.replace("script: 'vorask.js'", `script: 'vorask-${kind}.js'`)));
    extra.set(`/vorask-${kind}.js`, Buffer.concat([Buffer.from(`(${instrument})(${unpaced});\n`), program]));
    extra.set(`/vorask-${kind}.wasm`, fs.readFileSync(path.join(site, 'vorask.wasm')));
}
for (const name of fs.readdirSync(data)) {
    extra.set('/data/' + name, fs.readFileSync(path.join(data, name)));
}
// Cross-origin isolated, so that the page's clock counts in microseconds rather than tenths of a
// millisecond.
const served = await serve(path.resolve(site), extra,
                           { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
const browser = await launch();
const results = [];
try {
    for (let round = 0; round < rounds; round++) {
        const contenders = [['ours', served.url, true], ['floor', served.url + 'floor.html', false]];
        for (const way of presents ? presents.split(',') : []) {
            contenders.push([`floor:${way}`, `${served.url}floor.html?present=${way}`, false]);
        }
        if (round % 2) contenders.reverse(); // none always first
        const figures = {};
        for (const [name, url, inWorker] of contenders) {
            const paced = await measure(browser, url, inWorker, false);
            const unpaced = await measure(browser, url, inWorker, true);
            figures[name] = { mainMs: paced.mainMs, frameMs: paced.frameMs, frames: paced.frames, cpuMs: paced.cpuMs,
                              fps: unpaced.fps };
        }
        for (const [name] of contenders.filter(([name]) => name.startsWith('floor:'))) {
            console.error(`web round ${round + 1}: ${name}: the browser's CPU ${figures[name].cpuMs.toFixed(3)} ms a ` +
                          `frame, unpaced ${figures[name].fps.toFixed(0)} frames/s`);
        }
        console.error(`web round ${round + 1}: the browser's CPU ours ${figures.ours.cpuMs.toFixed(3)} ms, floor ` +
                      `${figures.floor.cpuMs.toFixed(3)} ms a frame; main thread ours ${figures.ours.mainMs.toFixed(3)} ms, floor ` +
                      `${figures.floor.mainMs.toFixed(3)} ms a frame; the frame's work ours ` +
                      `${figures.ours.frameMs.toFixed(3)} ms, floor ${figures.floor.frameMs.toFixed(3)} ms; unpaced ours ` +
                      `${figures.ours.fps.toFixed(0)}, floor ${figures.floor.fps.toFixed(0)} frames/s`);
        results.push(figures);
    }
} finally {
    await browser.close();
    served.server.close();
}
fs.writeFileSync(output, JSON.stringify({ rounds: results }, null, 1));

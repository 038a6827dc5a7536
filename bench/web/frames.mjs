// The web build's frame against a plain WebGL 2 page (floor.html) drawing the same scene, both in headless
// Chromium, each page in a fresh tab, the two in turn each round:
//   - main-thread time per frame, paced by the browser's animation frames: from the start of an animation-
//     frame callback to the page's next request of one (the frame's whole work, however the page's code
//     reaches it), the median over the frames of a run;
//   - frames a second unpaced: animation frames handed out at once (through a message channel) instead of
//     at the display's rate.
// Usage: node bench/web/frames.mjs SITE DATA ROUNDS SECONDS OUTPUT
//   SITE is the web build's site folder, DATA the folder with the meshes the floor page fetches, SECONDS
//   the length of each measured run. OUTPUT gets {"rounds": [{"ours": {...}, "floor": {...}}, ...]}, with
//   frameMs, frames (the count the median is of) and fps for each.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../../tests/web/support.mjs';

const [site, data, roundsText, secondsText, output] = process.argv.slice(2);
if (!output) {
    console.error('usage: node bench/web/frames.mjs SITE DATA ROUNDS SECONDS OUTPUT');
    process.exit(2);
}
const rounds = Number(roundsText), seconds = Number(secondsText);
const here = path.dirname(fileURLToPath(import.meta.url));

// Wraps requestAnimationFrame before the page's own scripts run. Paced, the browser's frames are kept and
// each callback timed up to the next request; unpaced, a callback is handed out as soon as it is asked for.
function instrument(unpaced) {
    const real = window.requestAnimationFrame.bind(window);
    const measured = { times: [], frames: 0, started: null };
    window.__vorask_frames = measured;
    if (unpaced) {
        const channel = new MessageChannel();
        const waiting = [];
        channel.port1.onmessage = () => {
            measured.frames++;
            waiting.shift()(performance.now());
        };
        window.requestAnimationFrame = (callback) => {
            waiting.push(callback);
            channel.port2.postMessage(0);
            return 1;
        };
        return;
    }
    window.requestAnimationFrame = (callback) => {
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

async function measure(browser, url, unpaced) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.addInitScript(instrument, unpaced);
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('status')?.textContent === 'Running.',
                               null, { timeout: 60000, polling: 100 });
    await page.waitForTimeout(1000); // warm-up: shaders compiled, caches filled
    await page.evaluate(() => {
        window.__vorask_frames.times = [];
        window.__vorask_frames.frames = 0;
    });
    const start = Date.now();
    await page.waitForTimeout(1000 * seconds);
    const result = await page.evaluate(() => ({ times: window.__vorask_frames.times, frames: window.__vorask_frames.frames }));
    const elapsed = (Date.now() - start) / 1000;
    await context.close();
    if (errors.length) throw new Error(`${url}: ${errors.join('; ')}`);
    if (!unpaced && result.frames < 10) throw new Error(`${url}: only ${result.frames} frames in ${elapsed} s`);
    const sorted = result.times.sort((a, b) => a - b);
    return { frameMs: sorted.length ? sorted[Math.floor(sorted.length / 2)] : null, frames: sorted.length,
             fps: result.frames / elapsed };
}

const extra = new Map([['/floor.html', fs.readFileSync(path.join(here, 'floor.html'))]]);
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
        const contenders = [['ours', served.url], ['floor', served.url + 'floor.html']];
        if (round % 2) contenders.reverse(); // neither always first
        const figures = {};
        for (const [name, url] of contenders) {
            const paced = await measure(browser, url, false);
            const unpaced = await measure(browser, url, true);
            figures[name] = { frameMs: paced.frameMs, frames: paced.frames, fps: unpaced.fps };
        }
        console.error(`web round ${round + 1}: ours ${figures.ours.frameMs.toFixed(3)} ms, ` +
                      `floor ${figures.floor.frameMs.toFixed(3)} ms a frame; unpaced ours ` +
                      `${figures.ours.fps.toFixed(0)}, floor ${figures.floor.fps.toFixed(0)} frames/s`);
        results.push(figures);
    }
} finally {
    await browser.close();
    served.server.close();
}
fs.writeFileSync(output, JSON.stringify({ rounds: results }, null, 1));

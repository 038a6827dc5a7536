// The web build in a real browser, as a player meets it: headless Chromium opens the page, the first frame
// is the native build's, keys held move things, Escape asks before the program ends, and a browser without
// WebGL 2 is told why nothing is drawn. Every wait is on a condition.
// The web layer's Win32 contract, the same tests the other layers pass, runs in a page of its own.
//   node browser.test.mjs           (VORASK_WEB_SITE: build/web/site; VORASK_NATIVE_FRAME: the native helper)
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { at, blue, blueCentreRow, canvasPicture, compare, framesPresented, launch, output, readPpm, requireTheWebBuild,
         serve, site, waitFor, waitForFrames, writePng } from './support.mjs';

requireTheWebBuild();

let served;
let browser;

before(async () => {
    assert.ok(site, 'VORASK_WEB_SITE names the web build\'s site (build/web/site)');
    served = await serve();
    browser = await launch();
});

after(async () => {
    await browser?.close();
    served?.server.close();
});

// Opens the page and waits for the first frame of the scene: the steerable sphere at the canvas's centre.
async function openGame(target = browser) {
    const page = await target.newPage({ viewport: { width: 1000, height: 760 } });
    const consoleLines = [];
    page.on('console', (message) => consoleLines.push(message.text()));
    const started = Date.now();
    await page.goto(served.url);
    const shown = await waitFor(async () => blue(at(await canvasPicture(page), 400, 300)), 30000, 20);
    assert.ok(shown, `no frame of the scene; console:\n${consoleLines.join('\n')}`);
    return { page, consoleLines, firstFrame: Date.now() - started };
}

const exitStatus = (page) => page.evaluate(() => document.getElementById('status').dataset.exitStatus ?? null);
const boxText = (page) => page.evaluate(() => document.querySelector('#message-box .text')?.textContent ?? null);

describe('the web build', () => {
    it('opens the window as the page: an 800 by 600 canvas, the title and the icon', async () => {
        const { page } = await openGame();
        assert.equal(await page.title(), "Brindel's VORASK Game");
        const size = await page.evaluate(() => [document.getElementById('canvas').width,
                                                document.getElementById('canvas').height]);
        assert.deepEqual(size, [800, 600]);
        const icon = await page.evaluate(() => document.querySelector('link[rel="icon"]')?.href ?? '');
        assert.match(icon, /^blob:/, 'the icon comes from the program\'s .ico');
        await page.close();
    });

    it('draws the first frame as the native build does', async (t) => {
        const { page, firstFrame } = await openGame();
        t.diagnostic(`page load to the first frame of the scene: ${firstFrame} ms`);
        const shot = await canvasPicture(page);
        // The native player tests' checks: the blue sphere at the centre and its twin, the green sphere
        // where it stands alone and blends, the grey floor below and black sky above.
        assert.ok(blue(at(shot, 400, 300)), 'the steerable sphere at the centre');
        assert.ok(blue(at(shot, 556, 300)), 'the second blue sphere at x = 3');
        const alone = at(shot, 620, 300);
        assert.ok(alone.green > alone.red + 30 && alone.green > alone.blue + 30 && alone.green < 250,
                  `the green sphere, blended: ${JSON.stringify(alone)}`);
        const floor = at(shot, 400, 560);
        assert.ok(floor.red > 40 && Math.abs(floor.red - floor.blue) < 30, 'a grey floor');
        const sky = at(shot, 400, 100);
        assert.ok(sky.red + sky.green + sky.blue < 10, 'black above the horizon');

        // The whole frame against the native build's, pixel by pixel, within 2/255 per channel: SwiftShader
        // and llvmpipe differ only along the edges of the spheres and the floor's tiles (0.2% of the frame).
        const native = path.join(output, 'native-frame.ppm');
        const made = spawnSync(process.env.VORASK_NATIVE_FRAME, [native], { encoding: 'utf8', timeout: 180000 });
        assert.equal(made.status, 0, `the native build's frame: ${made.error ? made.error.message : made.stderr}`);
        const { share, difference } = compare(shot, readPpm(native), 2);
        t.diagnostic(`${(share * 100).toFixed(3)}% of pixels within 2/255 of the native frame`);
        if (share < 0.995) {
            writePng(shot, path.join(output, 'web-frame.png'));
            writePng(difference, path.join(output, 'web-frame-difference.png'));
        }
        assert.ok(share >= 0.995, `${(share * 100).toFixed(2)}% of pixels within 2/255 of the native frame ` +
                                 `(pictures in ${output})`);
        await page.close();
    });

    it('moves the steerable sphere up while W is held, and stops when the page loses the focus', async () => {
        const { page } = await openGame();
        const before = blueCentreRow(await canvasPicture(page));
        await page.keyboard.down('w');
        const moved = await waitFor(async () => blueCentreRow(await canvasPicture(page)) < before - 30, 10000);
        // Losing the focus releases the key: the sphere stops where it is.
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        await page.keyboard.up('w');
        assert.ok(moved, 'the sphere rose 30 pixels while W was down');
        const stopped = blueCentreRow(await canvasPicture(page));
        assert.ok(await waitForFrames(page, await framesPresented(page), 10), 'frames go on');
        assert.equal(blueCentreRow(await canvasPicture(page)), stopped, 'no key is down any more');
        await page.close();
    });

    it('draws from a worker of its own: the page\'s thread asks for no animation frame', async () => {
        const page = await browser.newPage({ viewport: { width: 1000, height: 760 } });
        await page.addInitScript(() => {
            const real = window.requestAnimationFrame.bind(window);
            window.__pageFrames = 0;
            window.requestAnimationFrame = (callback) => {
                window.__pageFrames++;
                return real(callback);
            };
        });
        await page.goto(served.url);
        assert.ok(await waitFor(async () => blue(at(await canvasPicture(page), 400, 300)), 30000, 20), 'no frame of the scene');
        assert.ok(await waitForFrames(page, await framesPresented(page), 30), 'the program presents frames');
        assert.deepEqual(page.workers().map((worker) => new URL(worker.url()).pathname), ['/vorask.js']);
        assert.equal(await page.evaluate(() => window.__pageFrames), 0, 'animation frames the page\'s thread asked for');
        await page.close();
    });

    it('keeps the program\'s keys from the page: Space does not scroll it, while the browser\'s own keys stay its', async () => {
        const page = await browser.newPage({ viewport: { width: 400, height: 300 } }); // a page that scrolls
        await page.goto(served.url);
        assert.ok(await waitFor(async () => (await framesPresented(page)) > 3, 30000), 'no frame presented');
        // Heard after the page's own listener, which the program's keys reach first.
        await page.evaluate(() => {
            window.__prevented = [];
            window.addEventListener('keydown', (event) => window.__prevented.push([event.code, event.defaultPrevented]));
        });
        await page.keyboard.press('Space');
        await page.keyboard.press('F2'); // a key the program does not take
        const prevented = await page.evaluate(() => window.__prevented);
        assert.deepEqual(prevented, [['Space', true], ['F2', false]]);
        assert.equal(await page.evaluate(() => document.documentElement.scrollTop), 0, 'the page did not scroll');
        await page.close();
    });

    it('asks before quitting: No goes on, Yes (or Return) ends with exit status 1 on the page', async () => {
        const { page } = await openGame();
        await page.keyboard.press('Escape');
        assert.equal(await waitFor(() => boxText(page)), 'Are you sure you want to quit?');
        const frames = await framesPresented(page);
        await new Promise((resolve) => setTimeout(resolve, 300));
        assert.equal(await framesPresented(page), frames, 'no frame while the box is open');
        await page.getByRole('button', { name: 'No' }).click();
        assert.ok(await waitForFrames(page, frames, 5), 'frames again after No');
        assert.equal(await exitStatus(page), null, 'the game goes on after No');

        await page.keyboard.press('Escape');
        await waitFor(() => boxText(page));
        await page.keyboard.press('Enter'); // Return answers Yes, as the Windows box's default button
        assert.equal(await waitFor(() => exitStatus(page)), '1');
        assert.match(await page.textContent('#status'), /exit status 1/);
        await page.close();
    });

    it('answers the question box as Windows does: the focused button, the arrows, Tab, Y and N', async () => {
        // Each way of answering No leaves the game running, one after the other in one page.
        const { page } = await openGame();
        for (const keys of [['Tab', 'Enter'], ['ArrowRight', 'Enter'], ['ArrowDown', ' '], ['Tab', 'Tab', 'Tab', 'Enter'],
                            ['n'], ['N']]) {
            await page.keyboard.press('Escape');
            assert.equal(await waitFor(() => boxText(page)), 'Are you sure you want to quit?', keys.join(' '));
            for (const key of keys) await page.keyboard.press(key === ' ' ? 'Space' : key);
            assert.ok(await waitFor(async () => (await boxText(page)) === null), `${keys.join(' ')}: the box closes`);
            assert.ok(await waitForFrames(page, await framesPresented(page), 5), `${keys.join(' ')}: frames again`);
            assert.equal(await exitStatus(page), null, `${keys.join(' ')} answers No`);
        }
        await page.close();
        // And each way of answering Yes ends the program with status 1.
        for (const keys of [['y'], [' '], ['ArrowRight', 'ArrowLeft', 'Enter'], ['Tab', 'Tab', ' ']]) {
            const { page: fresh } = await openGame();
            await fresh.keyboard.press('Escape');
            await waitFor(() => boxText(fresh));
            for (const key of keys) await fresh.keyboard.press(key === ' ' ? 'Space' : key);
            assert.equal(await waitFor(() => exitStatus(fresh)), '1', `${keys.join(' ')} answers Yes`);
            await fresh.close();
        }
    });

    // The GoogleTest programs of the web preset (tests/web/CMakeLists.txt), each in the page that runs them.
    for (const [program, what] of [
        ['vorask_web_contract_tests', 'keeps the Win32 contract the fake and the Linux layer keep'],
        ['vorask_web_drawing_tests', 'draws and shades as the Linux layer\'s drawing and shader tests require'],
    ]) {
        it(what, async (t) => {
            const tests = await serve(path.join(site, '..', 'tests'));
            const page = await browser.newPage();
            await page.goto(`${tests.url}?program=${program}`);
            const report = () => page.textContent('#report');
            // GoogleTest's last lines: the count of tests run, then PASSED, and FAILED lines when any failed.
            const finished = await waitFor(async () => /\[=+\] \d+ tests? from \d+ test suites? ran/.test(await report()),
                                           120000, 100);
            await waitFor(async () => /\[  PASSED  \]|FAILED TESTS?/.test(await report()), 5000);
            const text = await report();
            assert.ok(finished, `${program} did not finish:\n${text.slice(-3000)}`);
            const passed = text.match(/\[  PASSED  \] (\d+) tests?\./);
            t.diagnostic(`${program}: ${passed ? passed[1] : 0} tests passed in the browser`);
            assert.doesNotMatch(text, /\[  FAILED  \]/, text.slice(-6000));
            assert.ok(passed, text.slice(-3000));
            await page.close();
            tests.server.close();
        });
    }

    it('tells a browser without WebGL 2 why nothing is drawn, and ends with -1', async () => {
        // Chromium's switches that turn WebGL 2 off leave it on for a worker's OffscreenCanvas, so the
        // program's worker is given a canvas that offers none, as such a browser's would.
        const withoutWebGl2 = Buffer.concat([
            Buffer.from('{ const real = OffscreenCanvas.prototype.getContext;\n' +
                        '  OffscreenCanvas.prototype.getContext = function(kind, ...rest) {\n' +
                        '    return kind === "webgl2" ? null : real.call(this, kind, ...rest); }; }\n'),
            fs.readFileSync(path.join(site, 'vorask.js'))]);
        const local = await serve(site, new Map([['/vorask.js', withoutWebGl2]]));
        const page = await browser.newPage();
        const consoleLines = [];
        page.on('console', (message) => consoleLines.push(message.text()));
        await page.goto(local.url);
        assert.equal(await waitFor(() => exitStatus(page), 30000), '-1');
        const log = await page.textContent('#log');
        assert.match(log, /CreateDevice refused: no OpenGL 3.3 core or WebGL 2 context/);
        assert.match(log, /the browser offers no WebGL 2/);
        assert.ok(consoleLines.some((line) => line.includes('the browser offers no WebGL 2')), 'on the console too');
        await page.close();
        local.server.close();
    });
});

// The site without one of its files, in a folder of its own.
function siteWithout(missing) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorask-site-'));
    for (const name of fs.readdirSync(site)) {
        if (name !== missing) fs.copyFileSync(path.join(site, name), path.join(folder, name));
    }
    return folder;
}

describe('the page', () => {
    const mesh = () => fs.readFileSync(path.join(site, '..', 'application', 'data', 'blueball.mesh.binary'));
    // What failed to load is said under the canvas, with where it was looked for.
    for (const { name, missing, query = '', files = new Map(), expected } of [
        { name: 'vorask.wasm missing', missing: 'vorask.wasm',
          expected: /vorask\.wasm could not be loaded from http:\/\/127\.0\.0\.1:\d+\/vorask\.wasm/ },
        { name: 'vorask.data missing', missing: 'vorask.data', expected: /could not start: .*http:\/\/127\.0\.0\.1:\d+\/vorask\.data/ },
        { name: 'vorask.js missing', missing: 'vorask.js', expected: /vorask\.js could not be loaded from http:\/\/127\.0\.0\.1:\d+\/vorask\.js/ },
        { name: 'a data folder that does not exist', query: '?data=/nowhere/',
          expected: /contents\.json could not be loaded from http:\/\/127\.0\.0\.1:\d+\/nowhere\/contents\.json: 404/ },
        { name: 'a listed file that answers 404', query: '?data=/broken/',
          files: new Map([['/broken/contents.json', Buffer.from('["floor.mesh.binary", "gone.mesh.binary"]')],
                          ['/broken/floor.mesh.binary', mesh()]]),
          expected: /gone\.mesh\.binary could not be loaded from http:\/\/127\.0\.0\.1:\d+\/broken\/gone\.mesh\.binary: 404/ },
        { name: 'a contents.json that is not a list', query: '?data=/odd/',
          files: new Map([['/odd/contents.json', Buffer.from('{"files": 3}')]]),
          expected: /contents\.json from .*\/odd\/ is not a JSON list of file names/ },
    ]) {
        it(`says what failed to load: ${name}`, async () => {
            const folder = missing ? siteWithout(missing) : site;
            const local = await serve(folder, files);
            const page = await browser.newPage();
            await page.goto(local.url + query);
            const failed = await waitFor(() => page.evaluate(() => document.getElementById('status').dataset.loadFailed), 20000);
            const status = await page.textContent('#status');
            assert.ok(failed, `the page still says: ${status}`);
            assert.match(status, expected);
            await page.close();
            local.server.close();
            if (missing) fs.rmSync(folder, { recursive: true });
        });
    }

    it('says so in a browser that cannot hand the canvas to a worker', async () => {
        const page = await browser.newPage();
        await page.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
        await page.goto(served.url);
        assert.ok(await waitFor(() => page.evaluate(() => document.getElementById('status').dataset.loadFailed), 20000));
        assert.equal(await page.textContent('#status'),
                     'The program could not start: this browser cannot hand the canvas to a worker (no OffscreenCanvas)');
        assert.deepEqual(page.workers(), []);
        await page.close();
    });

    it('replaces only the files a data folder lists, with or without its trailing slash', async () => {
        // The green sphere's mesh replaced by the blue one: the rest of the scene is the packaged one.
        const local = await serve(site, new Map([['/alt/contents.json', Buffer.from('["greenball.mesh.binary"]')],
                                                 ['/alt/greenball.mesh.binary', mesh()]]));
        const page = await browser.newPage({ viewport: { width: 1000, height: 760 } });
        await page.goto(local.url + '?data=/alt');
        assert.ok(await waitFor(async () => blue(at(await canvasPicture(page), 400, 300)), 30000, 20),
                  'the packaged steerable sphere');
        const shot = await canvasPicture(page);
        const floor = at(shot, 400, 560);
        assert.ok(floor.red > 40 && Math.abs(floor.red - floor.blue) < 30, 'the packaged floor');
        const fourth = at(shot, 620, 300);
        assert.ok(fourth.blue > fourth.green + 30, `the listed mesh at the green sphere's place: ${JSON.stringify(fourth)}`);
        await page.close();
        local.server.close();
    });

    it('keeps the whole canvas within reach of a small window, and asks for no favicon.ico', async () => {
        const page = await browser.newPage({ viewport: { width: 400, height: 300 } });
        const asked = [];
        page.on('request', (request) => asked.push(new URL(request.url()).pathname));
        await page.goto(served.url);
        await waitFor(() => page.evaluate(() => document.getElementById('status').textContent === 'Running.'), 30000);
        const box = await page.locator('#canvas').boundingBox();
        assert.ok(box.x >= 0 && box.y >= 0, `the canvas starts at (${box.x}, ${box.y})`);
        const scrolls = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(scrolls >= box.x + box.width, 'the page scrolls to its right edge');
        assert.ok(!asked.includes('/favicon.ico'), `asked for: ${asked.join(', ')}`);
        await page.close();
    });
});


// The site's archive as a player gets it: unpacked and served by a plain static server (Python's, as the
// README says), it draws the scene and names its version.
describe('the site archive', () => {
    it('unpacked and served as it is, draws the scene and names its version', async (t) => {
        const archive = process.env.VORASK_WEB_ARCHIVE;
        if (!archive || !fs.existsSync(archive)) {
            t.skip(`no archive at ${archive} (cmake --build --preset web --target vorask_web_archive)`);
            return;
        }
        const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorask-web-'));
        const server = (() => {
            const unpacked = spawnSync('unzip', ['-q', archive, '-d', folder], { encoding: 'utf8' });
            assert.equal(unpacked.status, 0, `unzip: ${unpacked.stderr}`);
            const [name] = fs.readdirSync(folder);
            return spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: path.join(folder, name), stdio: ['ignore', 'pipe', 'pipe'] });
        })();
        try {
            const port = await new Promise((resolve, reject) => {
                let said = '';
                server.stdout.on('data', (chunk) => {
                    said += chunk;
                    const found = said.match(/port (\d+)/);
                    if (found) resolve(found[1]);
                });
                server.on('exit', (code) => reject(new Error(`the static server ended (${code})`)));
            });
            const page = await browser.newPage({ viewport: { width: 1000, height: 760 } });
            await page.goto(`http://127.0.0.1:${port}/`);
            assert.ok(await waitFor(async () => blue(at(await canvasPicture(page), 400, 300)), 30000, 20),
                      'no frame of the scene');
            const version = await page.evaluate(() => document.getElementById('version').textContent);
            assert.match(version, /^Vorask \d+\.\d+\.\d+$/);
            assert.ok(archive.endsWith(`vorask-web-${version.split(' ')[1]}.zip`), `${archive} is not ${version}'s`);
            await page.close();
        } finally {
            server.kill();
            fs.rmSync(folder, { recursive: true, force: true });
        }
    });
});

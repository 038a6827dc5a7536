// What the browser tests share: the site served on 127.0.0.1, Debian's Chromium launched headless with
// WebGL 2 on SwiftShader, the page's canvas as pixels, and the native build's picture to compare with.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

export const site = process.env.VORASK_WEB_SITE;
export const output = process.env.VORASK_TEST_OUTPUT || '/tmp';

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
};

// Serves a folder (the site by default) on a free port of 127.0.0.1, and the files of extra (a Map from URL
// paths to bytes) beside it, each response with the given headers too; resolves to the server and its
// address.
export async function serve(root = site, extra = new Map(), headers = {}) {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        for (const [header, value] of Object.entries(headers)) response.setHeader(header, value);
        if (extra.has(name)) {
            response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
            response.end(extra.get(name));
            return;
        }
        const file = path.join(root, name === '/' ? 'index.html' : name);
        if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The Chromium on PATH (Debian's), or the one VORASK_CHROMIUM names.
export function chromiumPath() {
    if (process.env.VORASK_CHROMIUM) {
        return process.env.VORASK_CHROMIUM;
    }
    const found = spawnSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' });
    return found.stdout.trim();
}

// Headless, WebGL 2 on SwiftShader (no GPU here), no traffic of its own; extra flags as given.
export function launch(extra = []) {
    return chromium.launch({
        executablePath: chromiumPath(),
        args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--no-first-run', ...extra],
    });
}

// Ends the test program with the skip status (77, which CTest reports as skipped), saying why, when what it
// tests is not there: the web build's site, or a Chromium to run it in.
export function requireTheWebBuild() {
    const why = !site ? 'VORASK_WEB_SITE names no site'
        : !fs.existsSync(path.join(site, 'vorask.js')) ? `no web build at ${site} (cmake --preset web && cmake --build --preset web)`
        : !chromiumPath() ? 'no Chromium on PATH (apt-get install chromium), nor VORASK_CHROMIUM'
        : null;
    if (why) {
        console.log(`skipped: ${why}`);
        process.exit(77);
    }
}

// A picture: width, height and RGBA bytes.
export function readPng(buffer) {
    const png = PNG.sync.read(buffer);
    return { width: png.width, height: png.height, data: png.data };
}

export function readPpm(file) {
    const bytes = fs.readFileSync(file);
    const fields = [];
    let at = 0;
    while (fields.length < 4) {
        while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
        const start = at;
        while (!/\s/.test(String.fromCharCode(bytes[at]))) at++;
        fields.push(bytes.subarray(start, at).toString());
    }
    at++; // the one white-space byte after the maximum value
    const [magic, width, height] = [fields[0], Number(fields[1]), Number(fields[2])];
    if (magic !== 'P6') throw new Error(`${file}: not a binary PPM`);
    const data = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        bytes.copy(data, i * 4, at + i * 3, at + i * 3 + 3);
        data[i * 4 + 3] = 255;
    }
    return { width, height, data };
}

export function writePng(picture, file) {
    const png = new PNG({ width: picture.width, height: picture.height });
    picture.data.copy(png.data);
    fs.writeFileSync(file, PNG.sync.write(png));
}

export function at(picture, x, y) {
    const i = (y * picture.width + x) * 4;
    return { red: picture.data[i], green: picture.data[i + 1], blue: picture.data[i + 2] };
}

// The steerable sphere's colour, as the native player tests judge it.
export const blue = (p) => p.blue > 100 && p.blue > p.red + 60 && p.blue > p.green + 50;

// The canvas as the page shows it.
export async function canvasPicture(page) {
    return readPng(await page.locator('#canvas').screenshot());
}

// The middle row of the blue pixels in the centre column, or -1 when there are none.
export function blueCentreRow(picture, column = 400) {
    let sum = 0, count = 0;
    for (let y = 0; y < picture.height; y++) {
        if (blue(at(picture, column, y))) {
            sum += y;
            count++;
        }
    }
    return count ? sum / count : -1;
}

// The share of pixels whose channels all lie within tolerance of the other picture's, and a picture of the
// differences (red where a pixel is off, the reference dimmed elsewhere).
export function compare(picture, reference, tolerance) {
    const difference = { width: picture.width, height: picture.height, data: Buffer.alloc(picture.data.length) };
    let close = 0;
    for (let i = 0; i < picture.width * picture.height; i++) {
        const o = i * 4;
        const off = Math.max(Math.abs(picture.data[o] - reference.data[o]),
                             Math.abs(picture.data[o + 1] - reference.data[o + 1]),
                             Math.abs(picture.data[o + 2] - reference.data[o + 2]));
        if (off <= tolerance) {
            close++;
            difference.data[o] = difference.data[o + 1] = difference.data[o + 2] = reference.data[o + 1] >> 2;
        } else {
            difference.data[o] = 255;
        }
        difference.data[o + 3] = 255;
    }
    return { share: close / (picture.width * picture.height), difference };
}

// The frames the program has presented so far: it runs in the page's one worker.
export async function framesPresented(page) {
    const [worker] = page.workers();
    return worker ? await worker.evaluate(() => Module.framesPresented || 0) : 0;
}

// Waits until the program has presented more than count frames beyond seen.
export async function waitForFrames(page, seen, count, milliseconds = 10000) {
    return waitFor(async () => (await framesPresented(page)) > seen + count, milliseconds);
}

// Waits on a condition, polling, up to a time: resolves to its last value.
export async function waitFor(condition, milliseconds = 10000, every = 50) {
    const deadline = Date.now() + milliseconds;
    for (;;) {
        const value = await condition();
        if (value || Date.now() > deadline) return value;
        await new Promise((resolve) => setTimeout(resolve, every));
    }
}

// Shader conformance in the browser: every pair of tests/conformance/pairs.txt drawn by the web build
// (GLSL ES 3.00 on WebGL 2, SwiftShader) and by the native build (GLSL 330 on llvmpipe), each on the grid as
// the conformance tests put it in data/; the two frames must agree. The native build is itself held to
// Direct3D 9 under Wine by the conformance tests, with the same measure used here: within 2/255 per channel
// on at least 99.9% of the pixels (SwiftShader and llvmpipe differ only at some triangle edges and
// frac/floor boundaries).
//   node conformance.test.mjs          (VORASK_WEB_SITE, VORASK_NATIVE_FRAME, VORASK_CONFORMANCE_DIRECTORY,
//                                        VORASK_ASSEMBLED_DIRECTORY)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { canvasPicture, compare, framesPresented, launch, output, readPpm, requireTheWebBuild, serve, waitFor,
         writePng } from './support.mjs';

requireTheWebBuild();

const corpus = process.env.VORASK_CONFORMANCE_DIRECTORY;
const assembled = process.env.VORASK_ASSEMBLED_DIRECTORY;
const kTolerance = 2;
const kShare = 0.999;

function pairs() {
    const list = [];
    for (const line of fs.readFileSync(path.join(corpus, 'pairs.txt'), 'utf8').split('\n')) {
        const words = line.replace(/#.*/, '').trim().split(/\s+/);
        if (words.length === 4) list.push({ name: words[0], vertex: words[1], pixel: words[2], flags: Number(words[3]) });
    }
    return list;
}

function shaderFile(name) {
    const fromCorpus = path.join(corpus, 'bin', `${name}.bin`);
    return fs.existsSync(fromCorpus) ? fromCorpus : path.join(assembled, `${name}.bin`);
}

// The data/ of a pair: the grid as the blue sphere's mesh, the pair as the default effect.
function dataOf(pair) {
    const flags = Buffer.alloc(4);
    flags.writeUInt32LE(pair.flags);
    return new Map([
        ['blueball.mesh.binary', fs.readFileSync(path.join(corpus, 'grid.mesh.binary'))],
        ['pair.vs.binary', fs.readFileSync(shaderFile(pair.vertex))],
        ['pair.ps.binary', fs.readFileSync(shaderFile(pair.pixel))],
        ['default.effect.binary', Buffer.concat([Buffer.from('pair.vs.binary\0pair.ps.binary\0'), flags])],
    ]);
}

let served;
let browser;
const extra = new Map();
before(async () => {
    for (const pair of pairs()) {
        const files = dataOf(pair);
        // The pair's files alone, as the native build's data/ holds them.
        extra.set(`/pairs/${pair.name}/contents.json`, Buffer.from(JSON.stringify({ only: [...files.keys()] })));
        for (const [name, bytes] of files) extra.set(`/pairs/${pair.name}/${name}`, bytes);
    }
    served = await serve(undefined, extra);
    browser = await launch();
});

after(async () => {
    await browser?.close();
    served?.server.close();
});

describe('shader conformance in the browser', () => {
    for (const pair of pairs()) {
        it(`${pair.name} draws as the native build draws it`, async (t) => {
            // The native build's frame, from a folder holding the pair's data/.
            const folder = fs.mkdtempSync(path.join(output, `web-conformance-${pair.name}-`));
            fs.mkdirSync(path.join(folder, 'data'));
            for (const [name, bytes] of dataOf(pair)) fs.writeFileSync(path.join(folder, 'data', name), bytes);
            const nativeFile = path.join(folder, 'native.ppm');
            const made = spawnSync(process.env.VORASK_NATIVE_FRAME, [nativeFile, folder],
                                   { encoding: 'utf8', timeout: 180000 });
            assert.equal(made.status, 0, `the native build's frame: ${made.error ? made.error.message : made.stderr}`);
            const native = readPpm(nativeFile);

            const page = await browser.newPage({ viewport: { width: 1000, height: 760 } });
            const consoleLines = [];
            page.on('console', (message) => consoleLines.push(message.text()));
            await page.goto(`${served.url}?data=/pairs/${pair.name}/`);
            // Three frames presented, then two pictures in a row alike: the frame has settled.
            const presented = await waitFor(async () => (await framesPresented(page)) >= 3, 30000);
            assert.ok(presented, `no frame presented; console:\n${consoleLines.join('\n')}`);
            let shot = await canvasPicture(page);
            await waitFor(async () => {
                const next = await canvasPicture(page);
                const same = next.data.equals(shot.data);
                shot = next;
                return same;
            }, 10000);
            const { share, difference } = compare(shot, native, kTolerance);
            t.diagnostic(`${(share * 100).toFixed(3)}% of pixels within ${kTolerance}/255`);
            if (share < kShare) {
                writePng(shot, path.join(folder, 'web.png'));
                writePng(native, path.join(folder, 'native.png'));
                writePng(difference, path.join(folder, 'difference.png'));
            } else {
                fs.rmSync(folder, { recursive: true });
            }
            assert.ok(share >= kShare, `${(share * 100).toFixed(2)}% within ${kTolerance}/255 (pictures in ${folder}); ` +
                                       `console:\n${consoleLines.slice(0, 20).join('\n')}`);
            await page.close();
        });
    }
});

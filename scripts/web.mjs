// The web build's site for a person: serves it on 127.0.0.1 until stopped, or loads it in headless
// Chromium, lets it run a moment and saves a screenshot of the page.
//   node scripts/web.mjs serve SITE
//   node scripts/web.mjs screenshot SITE FILE.png
import fs from 'node:fs';

const [command, site, file] = process.argv.slice(2);
process.env.VORASK_WEB_SITE = site;
const { at, blue, canvasPicture, launch, serve, waitFor } = await import('../tests/web/support.mjs');

const served = await serve();
if (command === 'serve') {
    console.log(`Serving ${site} at ${served.url} (Ctrl+C stops it)`);
} else {
    const browser = await launch();
    const page = await browser.newPage({ viewport: { width: 840, height: 700 } });
    await page.goto(served.url);
    const drawn = await waitFor(async () => blue(at(await canvasPicture(page), 400, 300)), 30000, 50);
    await page.waitForTimeout(1000);
    fs.writeFileSync(file, await page.screenshot());
    console.log(drawn ? `The scene drew in headless Chromium. Screenshot of the page: ${file}`
                      : `No frame of the scene within 30 s; screenshot of the page as it was: ${file}`);
    await browser.close();
    served.server.close();
    process.exitCode = drawn ? 0 : 1;
}

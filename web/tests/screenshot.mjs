// The pictures of the page in the docs, taken from the real page in headless
// Chromium while it runs, a few seconds in: the README's at 1280 × 760, and
// docs/page.md's at a phone's 390 × 844 (a touch screen), 1280 × 800 and
// 1920 × 1080.
//
//   node web/tests/screenshot.mjs [FOLDER]   (after bash tools/web.sh --build;
//                                             FOLDER is docs unless given)
import { join } from 'node:path';

import { launchBrowser, servePage } from './browser.mjs';

const folder = process.argv[2] ?? 'docs';
const view = { model: 'castle.asc', width: 640, height: 480, color: 'ffc040', background: '102030' };
const shots = [
  { file: 'web.png', viewport: { width: 1280, height: 760 } },
  { file: 'page-390x844.png', viewport: { width: 390, height: 844 }, touch: true },
  { file: 'page-1280x800.png', viewport: { width: 1280, height: 800 } },
  { file: 'page-1920x1080.png', viewport: { width: 1920, height: 1080 } },
];

const { server, url } = await servePage();
const browser = await launchBrowser();
try {
  for (const { file, viewport, touch } of shots) {
    const context = await browser.newContext({ viewport, hasTouch: touch === true, isMobile: touch === true });
    const page = await context.newPage();
    await page.goto(url + '?' + new URLSearchParams(view));
    await page.waitForFunction(() => Number(document.body.dataset.passes) >= 150, null, { timeout: 60000 });
    await page.screenshot({ path: join(folder, file) });
    await context.close();
    console.log(`The page at ${viewport.width} × ${viewport.height} is in ${join(folder, file)}`);
  }
} finally {
  await browser.close();
  server.close();
}

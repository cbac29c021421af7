// The picture of the page in the README, taken from the real page in
// headless Chromium while it runs, a few seconds in.
//
//   node web/tests/screenshot.mjs docs/web.png   (after bash tools/web.sh --build)
import { launchBrowser, servePage } from './browser.mjs';

const out = process.argv[2] ?? 'docs/web.png';
const view = { model: 'castle.asc', width: 640, height: 480, color: 'ffc040', background: '102030' };

const { server, url } = await servePage();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  await page.goto(url + '?' + new URLSearchParams(view));
  await page.waitForFunction(() => Number(document.body.dataset.passes) >= 150, null, { timeout: 60000 });
  await page.screenshot({ path: out });
  console.log(`The page's picture is in ${out}`);
} finally {
  await browser.close();
  server.close();
}

// The frame pass in the browser against the native one, on one model and
// frame size, measured in one run: rounds alternate between the page (in
// headless Chromium) and kwo-pass-time (the page's host code, natively),
// each timing the same passes of renderFrame. The page runs a pass per
// animation frame, so the native side runs its passes at the page's frame
// interval, measured first, as a host drawing once per display frame does;
// it also runs them back to back, with the caches still warm from the pass
// before, and that ratio is printed beside. Prints each round, the median
// ratios and whether the page stays within `--limit` times the native time
// at the same pace.
//
//   node web/tests/pass_time.mjs MODEL [--width 1920] [--height 1080]
//        [--passes 360] [--rounds 5] [--limit 2]
import { execFileSync } from 'node:child_process';
import { basename, dirname, join } from 'node:path';

import { launchBrowser, parseModelArguments, projectRoot, servePage, waitForPasses } from './browser.mjs';

const passTimer = join(projectRoot, 'build', 'linux-release', 'module', 'kwo-pass-time');


function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nativeMedian({ model, width, height, passes }, intervalMs = 0) {
  const args = [model, String(width), String(height), String(passes), String(intervalMs)];
  const output = execFileSync(passTimer, args, { encoding: 'utf8' });
  const found = /passes \d+, median ([\d.]+) ms/.exec(output);
  if (!found) {
    throw new Error(`kwo-pass-time said: ${output}`);
  }
  return Number(found[1]);
}

// The page's passes: their median time and the median time between the
// animation frames of its last second.
async function pageRun(browser, url, { model, width, height, passes }) {
  const page = await browser.newPage();
  const query = new URLSearchParams({ model: basename(model), width, height, frames: passes });
  await page.goto(url + '?' + query);
  await waitForPasses(page, passes);
  const times = await page.evaluate(() => window.orxPage.passTimes());
  const stamps = await page.evaluate(() => window.orxPage.frameStamps());
  const notices = await page.$$eval('#notices li:not([data-kind="loaded"])', (items) =>
    items.map((item) => item.textContent));
  await page.close();
  if (notices.length > 0 || times.length !== passes) {
    throw new Error(`the page did not run the model: ${notices.join('; ')}`);
  }
  const gaps = stamps.slice(1).map((stamp, i) => stamp - stamps[i]);
  return { pass: median(times), interval: gaps.length > 0 ? median(gaps) : 1000 / 60 };
}

const options = parseModelArguments(process.argv.slice(2), {
  width: 1920, height: 1080, passes: 360, rounds: 5, limit: 2,
});
const { server, url } = await servePage([dirname(options.model)]);
const browser = await launchBrowser();
const paced = [];
const backToBack = [];
try {
  const { interval } = await pageRun(browser, url, { ...options, passes: 60 });
  console.log(`${basename(options.model)} at ${options.width}x${options.height}, ` +
    `${options.passes} passes a round; the page's animation frames come every ` +
    `${interval.toFixed(2)} ms, and the native passes at that pace (and back to back); ` +
    `median pass time per round:`);
  for (let round = 1; round <= options.rounds; ++round) {
    // Alternate which side goes first, so neither always meets a warmer machine.
    const pageFirst = round % 2 === 0;
    const web = pageFirst ? (await pageRun(browser, url, options)).pass : null;
    const native = nativeMedian(options, interval);
    const warm = nativeMedian(options);
    const webPass = web ?? (await pageRun(browser, url, options)).pass;
    paced.push(webPass / native);
    backToBack.push(webPass / warm);
    console.log(`  round ${round}: WebAssembly ${webPass.toFixed(3)} ms, native ` +
      `${native.toFixed(3)} ms at the page's pace (${warm.toFixed(3)} ms back to back), ` +
      `ratio ${(webPass / native).toFixed(2)} (${(webPass / warm).toFixed(2)})`);
  }
} finally {
  await browser.close();
  server.close();
}
const spread = (ratios) =>
  `${median(ratios).toFixed(2)} (${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)})`;
const ratio = median(paced);
const verdict = ratio <= options.limit ? 'within' : 'NOT within';
console.log(`WebAssembly ÷ native back to back, median over ${backToBack.length} rounds: ` +
  spread(backToBack));
console.log(`WebAssembly ÷ native at the same pace, median over ${paced.length} rounds: ` +
  `${spread(paced)}, ${verdict} ${options.limit}×`);
process.exitCode = ratio <= options.limit ? 0 : 1;

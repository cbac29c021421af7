// The frame pass in the browser against the native one, on one model and
// frame size, measured in one run: rounds alternate between the page (in
// headless Chromium) and kwo-pass-time (the page's host code, natively),
// each timing the same passes of renderFrame. Prints each round, the median
// ratio and whether the page stays within `--limit` times the native time.
//
//   node web/tests/pass_time.mjs MODEL [--width 1920] [--height 1080]
//        [--passes 360] [--rounds 5] [--limit 2]
import { execFileSync } from 'node:child_process';
import { basename, dirname, join } from 'node:path';

import { launchBrowser, projectRoot, servePage, waitForPasses } from './browser.mjs';

const passTimer = join(projectRoot, 'build', 'linux-release', 'module', 'kwo-pass-time');

function parseArguments(args) {
  const options = { model: null, width: 1920, height: 1080, passes: 360, rounds: 5, limit: 2 };
  for (let i = 0; i < args.length; ++i) {
    const flag = args[i];
    if (!flag.startsWith('--')) {
      options.model = flag;
      continue;
    }
    const key = flag.slice(2);
    if (!(key in options) || key === 'model' || args[i + 1] === undefined) {
      throw new Error(`unknown option ${flag}`);
    }
    options[key] = Number(args[++i]);
  }
  if (options.model === null) {
    throw new Error('no model given');
  }
  return options;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nativeMedian({ model, width, height, passes }) {
  const output = execFileSync(passTimer, [model, String(width), String(height), String(passes)], {
    encoding: 'utf8',
  });
  const found = /passes \d+, median ([\d.]+) ms/.exec(output);
  if (!found) {
    throw new Error(`kwo-pass-time said: ${output}`);
  }
  return Number(found[1]);
}

async function pageMedian(browser, url, { model, width, height, passes }) {
  const page = await browser.newPage();
  const query = new URLSearchParams({ model: basename(model), width, height, frames: passes });
  await page.goto(url + '?' + query);
  await waitForPasses(page, passes);
  const times = await page.evaluate(() => window.orxPage.passTimes());
  const notices = await page.$$eval('#notices li', (items) => items.map((item) => item.textContent));
  await page.close();
  if (notices.length > 0 || times.length !== passes) {
    throw new Error(`the page did not run the model: ${notices.join('; ')}`);
  }
  return median(times);
}

const options = parseArguments(process.argv.slice(2));
const { server, url } = await servePage([dirname(options.model)]);
const browser = await launchBrowser();
const ratios = [];
try {
  console.log(`${basename(options.model)} at ${options.width}x${options.height}, ` +
    `${options.passes} passes a round, median pass time per round:`);
  for (let round = 1; round <= options.rounds; ++round) {
    // Alternate which side goes first, so neither always meets a warmer machine.
    const pageFirst = round % 2 === 0;
    const first = pageFirst ? await pageMedian(browser, url, options) : nativeMedian(options);
    const second = pageFirst ? nativeMedian(options) : await pageMedian(browser, url, options);
    const [web, native] = pageFirst ? [first, second] : [second, first];
    ratios.push(web / native);
    console.log(`  round ${round}: WebAssembly ${web.toFixed(3)} ms, native ${native.toFixed(3)} ms, ` +
      `ratio ${(web / native).toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.close();
}
const ratio = median(ratios);
const verdict = ratio <= options.limit ? 'within' : 'NOT within';
console.log(`WebAssembly ÷ native, median over ${ratios.length} rounds: ${ratio.toFixed(2)} ` +
  `(${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)}), ${verdict} ${options.limit}×`);
process.exitCode = ratio <= options.limit ? 0 : 1;

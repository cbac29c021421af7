// The page's model import against kwo-host import of the same file, in one
// run: rounds alternate between the page (headless Chromium; the import
// worker's time from the model's bytes to the .asc file's) and the native
// import (the whole kwo-host run). Prints each round, the median ratio and
// whether the page stays within `--limit` times the native time.
//
//   node web/tests/import_time.mjs MODEL [--rounds 3] [--limit 3]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { kwoHost, launchBrowser, parseModelArguments, servePage } from './browser.mjs';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function nativeMs(model, folder) {
  const start = process.hrtime.bigint();
  execFileSync(kwoHost, ['import', model, '-o', join(folder, 'native.asc')], { stdio: 'ignore' });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function pageMs(browser, url, model) {
  const page = await browser.newPage();
  await page.goto(url + '?frames=1');
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
  await page.setInputFiles('#openModels', { name: basename(model), mimeType: 'application/octet-stream', buffer: readFileSync(model) });
  await page.waitForFunction(() => window.orxPage.importTimes().length === 1 ||
    document.querySelector('#notices li[data-kind="import"]') !== null, null, { timeout: 600000 });
  const [ms] = await page.evaluate(() => window.orxPage.importTimes());
  await page.close();
  if (ms === undefined) {
    throw new Error('the page did not import the model');
  }
  return ms;
}

const options = parseModelArguments(process.argv.slice(2), { rounds: 3, limit: 3 });
const folder = mkdtempSync(join(tmpdir(), 'orx-import-time-'));
const served = await servePage();
const browser = await launchBrowser();
const ratios = [];
try {
  for (let round = 1; round <= options.rounds; ++round) {
    const page = await pageMs(browser, served.url, options.model);
    const native = nativeMs(options.model, folder);
    ratios.push(page / native);
    console.log(`round ${round}: page ${page.toFixed(0)} ms, native ${native.toFixed(0)} ms, ratio ${(page / native).toFixed(2)}`);
  }
} finally {
  await browser.close();
  served.server.close();
  rmSync(folder, { recursive: true, force: true });
}
const ratio = median(ratios);
console.log(`page ÷ native, median of ${ratios.length}: ${ratio.toFixed(2)} (limit ${options.limit})`);
process.exitCode = ratio <= options.limit ? 0 : 1;

// How steadily the page shows frames with a large model: the 500 000-face
// benchmark torus (or any model) at 1920 x 1080 in headless Chromium, a
// number of frames after a warm-up. Prints the share of frames that came
// more than 16.7 ms after the one before (a display frame missed), the
// frame pass's median and 95th percentile, and the main thread's own work
// per frame where the page reports it, and how many passes each of the
// page's two instances drew. A benchmark, not a test: it fails
// only when the page does not run the model.
//
//   node web/tests/frame_rate.mjs MODEL [--width 1920] [--height 1080]
//        [--frames 600] [--warmup 120] [--runs 3]
import { basename, dirname } from 'node:path';

import { launchBrowser, parseModelArguments, servePage } from './browser.mjs';


function quantile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

const ms = (value) => (Number.isFinite(value) ? value.toFixed(2) : '–');

async function run(browser, url, { model, width, height, frames, warmup }) {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.goto(url + '?' + new URLSearchParams({ model: basename(model), width, height }));
  await page.waitForFunction((wanted) => Number(document.body.dataset.passes) >= wanted,
    warmup + frames, { timeout: 300000, polling: 250 });
  const shown = await page.evaluate(() => ({
    stamps: window.orxPage.frameStamps(),
    passes: window.orxPage.passTimes(),
    work: window.orxPage.mainThreadTimes?.() ?? [],
    task: window.orxPage.workerTimes?.() ?? [],
    drawnBy: window.orxPage.drawnBy?.() ?? [],
    loaded: document.querySelector('#notices li[data-kind="loaded"]') !== null,
  }));
  await page.close();
  if (!shown.loaded) {
    throw new Error(`the page did not load ${basename(model)}`);
  }
  const stamps = shown.stamps.slice(-frames - 1);
  const gaps = stamps.slice(1).map((stamp, i) => stamp - stamps[i]);
  return {
    missed: gaps.filter((gap) => gap > 16.7).length / gaps.length,
    fps: (1000 * gaps.length) / (stamps.at(-1) - stamps[0]),
    pass: shown.passes.slice(-frames),
    work: shown.work.slice(-frames),
    task: shown.task.slice(-frames),
    drawnBy: shown.drawnBy,
  };
}

const options = parseModelArguments(process.argv.slice(2), {
  width: 1920, height: 1080, frames: 600, warmup: 120, runs: 3,
});
const { server, url } = await servePage([dirname(options.model)]);
const browser = await launchBrowser();
try {
  console.log(`${basename(options.model)} at ${options.width}x${options.height}, ` +
    `${options.frames} frames a run after ${options.warmup}:`);
  for (let i = 1; i <= options.runs; ++i) {
    const r = await run(browser, url, options);
    console.log(`  run ${i}: ${(100 * r.missed).toFixed(1)}% of frames over 16.7 ms, ` +
      `${r.fps.toFixed(1)} frames a second; pass median ${ms(quantile(r.pass, 0.5))} ms, ` +
      `p95 ${ms(quantile(r.pass, 0.95))} ms; with the picture ${ms(quantile(r.task, 0.5))} ms, ` +
      `p95 ${ms(quantile(r.task, 0.95))} ms; main thread per frame median ` +
      `${ms(quantile(r.work, 0.5))} ms, p95 ${ms(quantile(r.work, 0.95))} ms; ` +
      `passes drawn by each instance ${r.drawnBy.join(' / ')}`);
  }
} finally {
  await browser.close();
  server.close();
}

// The system's Chromium, headless, driven by playwright-core, and the built
// page served on the loopback interface. Nothing here downloads a browser.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { startServer } from '../serve.mjs';

export const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageFolder = join(projectRoot, 'build', 'web');

// CHROMIUM names the browser; otherwise the first chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(folder, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to the browser to use)');
}

// Chromium refuses to start as root inside its sandbox; only then it goes.
const runningAsRoot = process.getuid?.() === 0;

export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !runningAsRoot,
    // This machine's network is closed: no background connections.
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // Memory measured at once, not at the next garbage collection.
      '--enable-blink-features=ForceEagerMeasureMemory',
    ],
  });
}

// The built page on a free port; `modelFolders` offer more models/NAME files.
export async function servePage(modelFolders = []) {
  return startServer({ root: pageFolder, port: 0, modelFolders });
}

// A fresh page of the served page with its own context; errors in the page
// fail the test at closePage. `prepare` may set the context up first
// (routes); `options` are the context's own (a touch screen).
export async function openServedPage(browser, url, query = {}, viewport = { width: 1280, height: 800 },
  prepare = async () => {}, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport, ...options });
  await prepare(context);
  return openInContext(context, url + '?' + new URLSearchParams(query));
}

// Another page of the same context (the same browser storage), at `address`,
// once it is ready.
export async function openInContext(context, address) {
  const page = await startPage(context, address);
  await page.waitForFunction(() => document.body?.dataset.ready === 'true', null, { timeout: 60000 });
  return page;
}

// A page going to `address`, not waited for beyond the first byte.
export async function startPage(context, address) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error));
  keepChoosers(page);
  await page.goto(address, { waitUntil: 'commit' });
  return page;
}

// Waits until the models the page keeps in the browser's storage are kept:
// a reload before would lose them.
export async function waitForKept(page) {
  await page.waitForFunction(() => window.orxPage.keepsUnderWay() === 0);
}

// Closes the page alone, its context staying.
export async function closeOnly(page) {
  assert.deepEqual(page.errors.map(String), [], 'no errors in the page');
  await page.close();
}

export async function closePage(page) {
  assert.deepEqual(page.errors.map(String), [], 'no errors in the page');
  await page.context().close();
}

// Waits until the page has run `passes` frame passes and stopped.
export async function waitForPasses(page, passes) {
  await page.waitForFunction(
    (wanted) => document.body.dataset.passes === String(wanted) && document.body.dataset.running === 'false',
    passes,
    { timeout: 120000 },
  );
}

// The canvas as 0x00RRGGBB words, top row first, with its size.
export async function canvasWords(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('frame');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    const chunk = 0x8000;
    for (let i = 0; i < data.length; i += chunk) {
      text += String.fromCharCode(...data.subarray(i, i + chunk));
    }
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  const bytes = Buffer.from(base64, 'base64');
  const words = new Uint32Array(width * height);
  for (let i = 0; i < words.length; ++i) {
    words[i] = (bytes[4 * i] << 16) | (bytes[4 * i + 1] << 8) | bytes[4 * i + 2];
  }
  const opaque = bytes.every((value, i) => i % 4 !== 3 || value === 255);
  return { width, height, words, opaque };
}

// The project's kwo-host from the linux-release build.
export const kwoHost = join(projectRoot, 'build', 'linux-release', 'module', 'kwo-host');

// kwo-host render --raw for the same view; the frame as 0x00RRGGBB words.
export function hostFrame(rawFile, view) {
  return hostRender(view, view.frames, '--raw', rawFile);
}

// One whole turn as kwo-host render writes it as a GIF.
export function hostGif(gifFile, view) {
  return hostRender(view, 360, '--out', gifFile);
}

function hostRender({ model, width, height, color, background }, frames, outFlag, file) {
  execFileSync(kwoHost, [
    'render', '--model', model, '--width', String(width), '--height', String(height),
    '--frames', String(frames), '--color', '0x' + color, '--background', '0x' + background,
    outFlag, file,
  ], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

// A benchmark's command line: the model's path, then --name NUMBER for any
// of the defaults given.
export function parseModelArguments(args, defaults) {
  const options = { model: null, ...defaults };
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

export async function passes(page) {
  return Number(await page.evaluate(() => document.body.dataset.passes));
}

// The passes run once every pass asked for has been shown: after a pause,
// those under way still come.
export async function settledPasses(page) {
  await page.waitForFunction(() => window.orxPage.pending() === 0, null, { timeout: 120000 });
  return passes(page);
}

// One more frame pass, through the page's Step button.
export async function step(page) {
  const before = await settledPasses(page);
  await page.click('#step');
  await waitForPasses(page, before + 1);
}

export async function notices(page) {
  return page.$$eval('#notices li', (items) =>
    items.map((item) => ({
      kind: item.dataset.kind,
      caption: item.querySelector('b').textContent,
      text: item.querySelector('span').textContent,
    })),
  );
}

export function readWords(file) {
  const bytes = readFileSync(file);
  const words = new Uint32Array(bytes.length / 4);
  for (let i = 0; i < words.length; ++i) {
    words[i] = bytes.readUInt32LE(4 * i);
  }
  return words;
}

export function firstDifference(a, b) {
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      return i;
    }
  }
  return -1;
}

// Playwright intercepts file choosers only while a listener for them is
// registered, and switches that on and off without waiting for the browser:
// a key pressed just after page.waitForEvent('filechooser') can open a chooser
// before interception is on, which headless Chromium then lets go unseen.
// One listener for the page's whole life, registered before it loads, keeps
// interception on; the choosers it sees wait in a queue for chooserBy.
function keepChoosers(page) {
  page.choosers = [];
  page.chooserWaiters = [];
  page.on('filechooser', (chooser) => {
    const waiter = page.chooserWaiters.shift();
    if (waiter) {
      waiter(chooser);
    } else {
      page.choosers.push(chooser);
    }
  });
}

// The file chooser that `action` opens.
export async function chooserBy(page, action, timeout = 30000) {
  assert.deepEqual(page.choosers, [], 'no chooser left over from an earlier action');
  let timer;
  const came = new Promise((resolve, reject) => {
    page.chooserWaiters.push(resolve);
    timer = setTimeout(() => reject(new Error(`no file chooser within ${timeout} ms`)), timeout);
  });
  try {
    await action();
    return await came;
  } finally {
    clearTimeout(timer);
    page.chooserWaiters.length = 0;
  }
}

export async function downloadBy(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Files dropped onto the page, as a user drags them from a file manager; each
// given by its bytes, its text (as UTF-8) or a path to read.
export async function dropFiles(page, files) {
  const contentOf = ({ path, bytes, text }) => bytes ?? (text === undefined ? readFileSync(path) : Buffer.from(text));
  const list = files.map((file) => ({ name: file.name, base64: contentOf(file).toString('base64') }));
  await page.evaluate((dropped) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of dropped) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, list);
}

// Waits for the import's outcome: its notice, and the load's when it worked.
export async function importOutcome(page) {
  await page.waitForFunction(() => {
    const kinds = [...document.querySelectorAll('#notices li')].map((item) => item.dataset.kind);
    return kinds.includes('import') || kinds.includes('page') ||
      (kinds.includes('imported') && (kinds.includes('loaded') || kinds.includes('reader')));
  }, null, { timeout: 300000 });
  return notices(page);
}

// kwo-host import of a copy of the files in a new folder under `scratch`,
// named as the page names them: the file, what it printed, and its message
// when it failed.
export function hostImport(scratch, files, args = []) {
  const folder = mkdtempSync(join(scratch, 'linux-'));
  for (const { name, path, bytes } of files) {
    writeFileSync(join(folder, name), bytes ?? readFileSync(path));
  }
  const output = files[0].name.replace(/\.[^.]*$/, '') + '.asc';
  const run = spawnSync(kwoHost, ['import', files[0].name, '-o', output, ...args], { cwd: folder, encoding: 'utf8' });
  const file = join(folder, output);
  return {
    file,
    bytes: existsSync(file) ? readFileSync(file) : null,
    printed: run.stdout.trimEnd(),
    message: run.stderr.replace(/^kwo-host: /, '').trimEnd(),
  };
}

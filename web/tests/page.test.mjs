// The page in headless Chromium: the same pixels as kwo-host, the panel's
// controls, model files opened and dropped, message boxes as notices,
// settings blocks saved and restored.
//
//   node --test web/tests/page.test.mjs   (after bash tools/web.sh --build and
//                                          the linux-release build of kwo-host)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasWords,
  hostFrame,
  kwoHost,
  launchBrowser,
  projectRoot,
  servePage,
  waitForPasses,
} from './browser.mjs';

const sharedModels = join(projectRoot, '..', 'shared', 'models');
const kMissingText = "This effect is using a 3D model you don't have. No object will be loaded";

let browser;
let served;
let scratch;

before(async () => {
  assert.ok(existsSync(kwoHost), `${kwoHost} is built (linux-release)`);
  scratch = mkdtempSync(join(tmpdir(), 'orx-page-test-'));
  served = await servePage(existsSync(sharedModels) ? [sharedModels] : []);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page with its own context; errors in the page fail the test.
async function openPage(query) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error));
  await page.goto(served.url + '?' + new URLSearchParams(query));
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
  return page;
}

async function closePage(page) {
  assert.deepEqual(page.errors.map(String), [], 'no errors in the page');
  await page.context().close();
}

async function passes(page) {
  return Number(await page.evaluate(() => document.body.dataset.passes));
}

// One more frame pass, through the page's Step button.
async function step(page) {
  const before = await passes(page);
  await page.click('#step');
  await waitForPasses(page, before + 1);
}

async function notices(page) {
  return page.$$eval('#notices li', (items) =>
    items.map((item) => ({ kind: item.dataset.kind, text: item.textContent })),
  );
}

async function panel(page) {
  return page.evaluate(() => {
    const select = document.getElementById('model');
    return {
      enabled: document.getElementById('enabled').checked,
      models: [...select.options].map((option) => option.value),
      selected: select.selectedIndex < 0 ? null : select.value,
      color: document.getElementById('color').value,
    };
  });
}

// The colours drawn over the background, with how often each shows.
function drawnColours(words, background) {
  const seen = new Map();
  for (const word of words) {
    if (word !== background) {
      seen.set(word, (seen.get(word) ?? 0) + 1);
    }
  }
  return seen;
}

function readWords(file) {
  const bytes = readFileSync(file);
  const words = new Uint32Array(bytes.length / 4);
  for (let i = 0; i < words.length; ++i) {
    words[i] = bytes.readUInt32LE(4 * i);
  }
  return words;
}

function firstDifference(a, b) {
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      return i;
    }
  }
  return -1;
}

// What the effect's own reader says of a model file, natively.
function readerSays(text) {
  const file = join(scratch, 'check.asc');
  writeFileSync(file, text);
  try {
    return execFileSync(kwoHost, ['check', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (failure) {
    return failure.stdout;
  }
}

const cubeText = readFileSync(join(projectRoot, 'models', 'cube.asc'), 'utf8');
const stepsText = readFileSync(join(projectRoot, 'models', 'steps.asc'), 'utf8');
// The cube, broken off in its second vertex line.
const malformedText = cubeText.slice(0, cubeText.indexOf('Vertex 1:') + 'Vertex 1:  X: -80'.length);

describe('same pixels as kwo-host', () => {
  const bundled = ['castle.asc', 'cube.asc', 'steps.asc'].flatMap((model) => [
    { model, width: 320, height: 200, frames: 37, color: 'ff8000', background: '101020' },
    { model, width: 1920, height: 1080, frames: 23, color: '00ff00', background: '000000' },
  ]);
  // Real models, offered through the page's models/ folder. They are not part
  // of the project: where they are absent their tests are left out, unless
  // ORX_REQUIRE_SHARED is set (the test command sets it).
  if (!existsSync(sharedModels) && process.env.ORX_REQUIRE_SHARED !== undefined) {
    throw new Error(`${sharedModels} is missing`);
  }
  const shared = existsSync(sharedModels)
    ? readdirSync(sharedModels)
        .filter((name) => /\.asc$/i.test(name))
        .map((model) => ({ model, width: 800, height: 600, frames: 90, color: 'ffffff', background: '000000' }))
    : [];

  for (const view of [...bundled, ...shared]) {
    test(`${view.model} at ${view.width}x${view.height}, ${view.frames} passes`, async () => {
      const folder = bundled.includes(view) ? join(projectRoot, 'models') : sharedModels;
      const raw = join(scratch, 'host.raw');
      const expected = readWords(hostFrame(raw, { ...view, model: join(folder, view.model) }));
      const page = await openPage(view);
      await waitForPasses(page, view.frames);
      const shown = await canvasWords(page);
      assert.equal(shown.width, view.width);
      assert.equal(shown.height, view.height);
      assert.ok(shown.opaque, 'every canvas pixel is opaque');
      assert.equal(shown.words.length, expected.length);
      const at = firstDifference(shown.words, expected);
      assert.equal(at, -1, at < 0 ? '' : `pixel (${at % view.width}, ${Math.floor(at / view.width)}): ` +
        `page ${shown.words[at].toString(16)}, kwo-host ${expected[at].toString(16)}`);
      const drawn = drawnColours(shown.words, parseInt(view.background, 16));
      assert.deepEqual([...drawn.keys()], [parseInt(view.color, 16)], 'the model is drawn in its colour');
      await closePage(page);
    });
  }
});

describe('the panel on the page', () => {
  test('switching off stops drawing; switching on draws the same model again', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'drawn while on');
    await page.uncheck('#enabled');
    assert.equal((await panel(page)).enabled, false, 'the panel shows it off');
    await step(page);
    assert.equal(drawnColours((await canvasWords(page)).words, 0).size, 0, 'nothing drawn while off');
    await page.check('#enabled');
    await step(page);
    assert.deepEqual([...drawnColours((await canvasWords(page)).words, 0).keys()], [0x00ff00]);
    assert.deepEqual(await notices(page), [], 'no model was loaded again');
    await closePage(page);
  });

  test('a colour change shows in the next pass and in the saved block', async () => {
    const page = await openPage({ model: 'steps.asc', frames: 1, background: '202020' });
    await waitForPasses(page, 1);
    await page.locator('#color').fill('#ff0000');
    assert.equal((await panel(page)).color, '#ff0000', 'the swatch is painted in it');
    await step(page);
    assert.deepEqual([...drawnColours((await canvasWords(page)).words, 0x202020).keys()], [0xff0000]);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#saveSettings')]);
    const block = readFileSync(await download.path());
    assert.deepEqual([...block.subarray(0, 8)], [1, 0, 0, 0, 0x00, 0x00, 0xff, 0x00]);
    await closePage(page);
  });

  test('the list holds the folder\'s models sorted and upper case; an opened file joins it', async () => {
    const page = await openPage({ model: 'steps.asc', frames: 1 });
    await waitForPasses(page, 1);
    assert.deepEqual(await panel(page), {
      enabled: true, models: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], selected: 'STEPS.ASC', color: '#00ff00',
    });
    await page.setInputFiles('#openModels', [
      { name: 'Alpha.asc', mimeType: 'text/plain', buffer: Buffer.from(cubeText) },
      { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a model') },
    ]);
    await page.waitForFunction(() => document.getElementById('model').value === 'ALPHA.ASC');
    assert.deepEqual((await panel(page)).models, ['ALPHA.ASC', 'CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC']);
    assert.ok((await notices(page)).some((n) => n.kind === 'page' && n.text.includes('notes.txt')));
    await step(page);
    // The opened file is the cube's text: the first pass of a fresh load.
    const raw = join(scratch, 'alpha.raw');
    const expected = readWords(hostFrame(raw, {
      model: join(projectRoot, 'models', 'cube.asc'), width: 640, height: 480, frames: 1, color: '00ff00',
      background: '000000',
    }));
    assert.equal(firstDifference((await canvasWords(page)).words, expected), -1);
    await closePage(page);
  });

  test('a dropped malformed file shows the reader\'s message; nothing is drawn until a good model is picked', async () => {
    const says = readerSays(malformedText).split('\n').find((line) => line.endsWith('Exitting...'));
    assert.ok(says, 'kwo-host check reports the file as malformed');
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await page.evaluate((text) => {
      const files = new DataTransfer();
      files.items.add(new File([text], 'broken.asc'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    }, malformedText);
    await page.waitForSelector('#notices li[data-kind="reader"]');
    const shown = (await notices(page)).filter((n) => n.kind === 'reader').map((n) => n.text);
    assert.deepEqual(shown, ['Model reader' + says]);
    assert.equal((await panel(page)).selected, 'BROKEN.ASC');
    for (let i = 0; i < 3; ++i) {
      await step(page);
      assert.equal(drawnColours((await canvasWords(page)).words, 0).size, 0, 'nothing drawn');
    }
    await page.selectOption('#model', 'STEPS.ASC');
    await step(page);
    assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'the good model is drawn');
    await closePage(page);
  });

  test('a missing model shows the Warning box as a notice, and the page keeps running', async () => {
    const page = await openPage({ model: 'nosuch.asc', frames: 3 });
    await waitForPasses(page, 3);
    assert.deepEqual(await notices(page), [{ kind: 'message-box', text: 'Warning' + kMissingText }]);
    assert.equal(drawnColours((await canvasWords(page)).words, 0).size, 0);
    assert.equal((await panel(page)).selected, null, 'no list entry is the missing name');
    await page.selectOption('#model', 'CUBE.ASC');
    await step(page);
    assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0);
    await closePage(page);
  });
});

describe('settings blocks', () => {
  const blocks = [
    { name: 'a new instance\'s block', bytes: [1, 0, 0, 0, 0x00, 0xff, 0x00, 0x00] },
    { name: 'off, 0x123456, a model of the folder', bytes: [0, 0, 0, 0, 0x56, 0x34, 0x12, 0, ...Buffer.from('steps.asc')] },
    { name: 'a name in upper case', bytes: [1, 0, 0, 0, 0xff, 0xff, 0xff, 0, ...Buffer.from('CUBE.ASC')] },
    { name: 'a model the folder lacks', bytes: [1, 0, 0, 0, 0x00, 0x00, 0xff, 0, ...Buffer.from('gone.asc')] },
  ];
  for (const block of blocks) {
    test(`restored and saved again: ${block.name}`, async () => {
      const page = await openPage({ frames: 1 });
      await waitForPasses(page, 1);
      await page.setInputFiles('#loadSettings', {
        name: 'stored.blk', mimeType: 'application/octet-stream', buffer: Buffer.from(block.bytes),
      });
      const color = '#' + [6, 5, 4].map((i) => block.bytes[i].toString(16).padStart(2, '0')).join('');
      await page.waitForFunction((wanted) => document.getElementById('color').value === wanted, color);
      const shown = await panel(page);
      assert.equal(shown.enabled, block.bytes[0] !== 0, 'the check box shows the block');
      const name = Buffer.from(block.bytes.slice(8)).toString().toUpperCase();
      assert.equal(shown.selected, shown.models.includes(name) ? name : null, 'the list shows its model');
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#saveSettings')]);
      assert.deepEqual([...readFileSync(await download.path())], block.bytes);
      await closePage(page);
    });
  }
});

describe('the framebuffer size', () => {
  const sizes = [
    { asked: [100, 50], shown: [320, 200] },
    { asked: [4000, 3000], shown: [1920, 1080] },
    { asked: [1024, 768], shown: [1024, 768] },
  ];
  for (const { asked, shown } of sizes) {
    test(`asked ${asked.join('x')}, the framebuffer and the canvas are ${shown.join('x')}`, async () => {
      const page = await openPage({ frames: 1 });
      await waitForPasses(page, 1);
      await page.fill('#width', String(asked[0]));
      await page.fill('#height', String(asked[1]));
      await page.locator('#height').dispatchEvent('change');
      await step(page);
      const frame = await canvasWords(page);
      assert.deepEqual([frame.width, frame.height], shown);
      assert.ok(drawnColours(frame.words, 0).size > 0);
      await closePage(page);
    });
  }
});

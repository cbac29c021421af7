// The page in headless Chromium: the same pixels as kwo-host, the panel's
// controls, what every load ends in, settings blocks checked, saved and
// restored, pictures and models taken out, the share link, the layout, the
// keyboard, and large files.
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
  chooserBy,
  closeOnly,
  closePage,
  downloadBy,
  dropFiles,
  firstDifference,
  hostFrame,
  hostGif,
  kwoHost,
  hostImport,
  importOutcome,
  launchBrowser,
  notices,
  openInContext,
  openServedPage,
  passes,
  projectRoot,
  readWords,
  servePage,
  settledPasses,
  startPage,
  step,
  waitForKept,
  waitForPasses,
} from './browser.mjs';
import { grouped } from '../page/text.js';

const sharedModels = join(projectRoot, '..', 'shared', 'models');
const importModels = join(projectRoot, '..', 'shared', 'import-models');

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

const openPage = (query, viewport, prepare) => openServedPage(browser, served.url, query, viewport, prepare);

// Waits until the notices are these, newest first.
async function waitForNotices(page, expected, timeout = 30000) {
  const texts = expected.map((notice) => notice.text);
  await page.waitForFunction(
    (wanted) => JSON.stringify([...document.querySelectorAll('#notices li span')].map((s) => s.textContent)) ===
      JSON.stringify(wanted),
    texts,
    { timeout },
  ).catch(() => {});
  assert.deepEqual(await notices(page), expected);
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

// The list's groups: the bundled models and the person's, each in the
// panel's order.
async function listGroups(page) {
  return page.$$eval('#model optgroup', (groups) =>
    Object.fromEntries(groups.map((group) => [group.label, [...group.children].map((option) => option.value)])));
}

async function readerText(page) {
  return page.evaluate(() => document.getElementById('reader').textContent);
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

// The rectangle the drawn pixels cover.
function drawnBox({ words, width }, background) {
  let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
  words.forEach((word, i) => {
    if (word !== background) {
      const [x, y] = [i % width, Math.floor(i / width)];
      [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
    }
  });
  return right < 0 ? { width: 0, height: 0 } : { width: right - left + 1, height: bottom - top + 1 };
}

function scratchFile(name, content) {
  const file = join(scratch, name);
  writeFileSync(file, content);
  return file;
}

// What the effect's own reader says of a model file, natively: the lines it
// prints, and its message when it stops.
function readerSays(file) {
  let out;
  try {
    out = execFileSync(kwoHost, ['check', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (failure) {
    out = failure.stdout;
  }
  const lines = out.split('\n').filter((line) => line !== '' && !line.startsWith(file + ':'));
  return { lines, failure: lines.find((line) => line.endsWith('Exitting...')) ?? null };
}

// kwo-host check's words for a malformed file, with the file named as the
// page's list names it.
function hostStop(file, name) {
  try {
    execFileSync(kwoHost, ['check', file], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (failure) {
    return failure.stderr.trim().replace(`kwo-host: ${file} `, `${name} `);
  }
  return null;
}

// kwo-host render --raw for the same view, as 0x00RRGGBB words.
function hostWords(view) {
  return readWords(hostFrame(join(scratch, 'host.raw'), view));
}

// A PNG decoded by the browser, as 0x00RRGGBB words.
async function pngWords(page, bytes) {
  const decoded = await page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const words = [];
    for (let i = 0; i < pixels.length; i += 4) {
      words.push((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    }
    return { width: bitmap.width, height: bitmap.height, words };
  }, bytes.toString('base64'));
  return { ...decoded, words: Uint32Array.from(decoded.words) };
}

function settingsFile(bytes) {
  return { name: 'stored.blk', mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) };
}

// What a refused file's notice says the page takes.
const formatsTaken = 'the page takes .asc model files, and imports .3ds, .dae, .fbx, .glb, .gltf, .obj, ' +
  '.off, .ply, .prj, .stl, .xml, .zae';
const cubeText = readFileSync(join(projectRoot, 'models', 'cube.asc'), 'utf8');
const cubeLines = ['Object has 8 vertices', 'Object has 12 faces'];
// The cube, broken off in its second vertex line.
const malformedText = cubeText.slice(0, cubeText.indexOf('Vertex 1:') + 'Vertex 1:  X: -80'.length);
// A Wavefront OBJ file: text, but none of the scene file's blocks.
const objText = ['v -1 -1 -1', 'v 1 -1 -1', 'v 1 1 -1', 'v -1 1 -1', 'f 1 2 3', 'f 1 3 4', ''].join('\n');

// Bytes from a fixed seed, so that every run reads the same junk.
function junk(length) {
  const bytes = Buffer.alloc(length);
  let seed = 0x2545f491;
  for (let i = 0; i < length; ++i) {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    bytes[i] = seed & 0xff;
  }
  return bytes;
}

// A scene file of an n x n sheet of vertices, two faces to each square.
function sheetModel(n) {
  const lines = [`Named object: "Sheet"`, `Tri-mesh, Vertices: ${n * n}     Faces: ${2 * (n - 1) * (n - 1)}`, 'Vertex list:'];
  for (let y = 0; y < n; ++y) {
    for (let x = 0; x < n; ++x) {
      const z = (20 * Math.sin(x / 7) * Math.cos(y / 9)).toFixed(4);
      lines.push(`Vertex ${y * n + x}:  X: ${(x - n / 2).toFixed(4)}     Y: ${(y - n / 2).toFixed(4)}     Z: ${z}`);
    }
  }
  lines.push('Face list:');
  let face = 0;
  for (let y = 0; y + 1 < n; ++y) {
    for (let x = 0; x + 1 < n; ++x) {
      const a = y * n + x;
      for (const [p, q, r] of [[a, a + 1, a + n + 1], [a, a + n + 1, a + n]]) {
        lines.push(`Face ${face++}:    A:${p} B:${q} C:${r} AB:1 BC:1 CA:1`, 'Smoothing:  1');
      }
    }
  }
  return lines.join('\n') + '\n';
}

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
    const loaded = [{ kind: 'loaded', caption: 'Loaded', text: 'CUBE.ASC: 8 vertices, 12 faces' }];
    assert.deepEqual(await notices(page), loaded);
    assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'drawn while on');
    await page.uncheck('#enabled');
    assert.equal((await panel(page)).enabled, false, 'the panel shows it off');
    await step(page);
    assert.equal(drawnColours((await canvasWords(page)).words, 0).size, 0, 'nothing drawn while off');
    await page.check('#enabled');
    await step(page);
    assert.deepEqual([...drawnColours((await canvasWords(page)).words, 0).keys()], [0x00ff00]);
    assert.deepEqual(await notices(page), loaded, 'no model was loaded again');
    await closePage(page);
  });

  test('a colour change shows in the next pass; Save says what it wrote, in a file named after the model', async () => {
    const page = await openPage({ model: 'steps.asc', frames: 1, background: '202020' });
    await waitForPasses(page, 1);
    assert.equal(await page.isVisible('#pausedNote'), true, 'paused: the page says a colour waits for a pass');
    const before = (await canvasWords(page)).words;
    await page.locator('#color').fill('#ff0000');
    assert.equal((await panel(page)).color, '#ff0000', 'the swatch is painted in it');
    assert.equal(firstDifference((await canvasWords(page)).words, before), -1, 'the picture waits for a pass');
    await step(page);
    assert.deepEqual([...drawnColours((await canvasWords(page)).words, 0x202020).keys()], [0xff0000]);
    const saved = await downloadBy(page, () => page.click('#saveSettings'));
    assert.equal(saved.name, 'steps.blk');
    assert.deepEqual([...saved.bytes], [1, 0, 0, 0, 0x00, 0x00, 0xff, 0x00, ...Buffer.from('steps.asc')]);
    await waitForNotices(page, [
      { kind: 'saved', caption: 'Saved', text: 'steps.blk: on, colour #ff0000, model STEPS.ASC (17 bytes)' },
    ]);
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
    await waitForNotices(page, [
      { kind: 'loaded', caption: 'Loaded', text: 'ALPHA.ASC: 8 vertices, 12 faces' },
      { kind: 'page', caption: 'Not opened', text: `notes.txt: not a model file; ${formatsTaken}` },
    ]);
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['ALPHA.ASC'] });
    assert.equal((await panel(page)).selected, 'ALPHA.ASC');
    await step(page);
    // The opened file is the cube's text: the first pass of a fresh load.
    const expected = hostWords({
      model: join(projectRoot, 'models', 'cube.asc'), width: 640, height: 480, frames: 1, color: '00ff00',
      background: '000000',
    });
    assert.equal(firstDifference((await canvasWords(page)).words, expected), -1);
    await closePage(page);
  });
});

describe('every load ends in a result', () => {
  // The cube is shown first, with its notice and its reader lines; each
  // file then replaces both, or is refused and leaves them.
  const loads = [
    { title: 'a good model', file: 'Alpha.asc', text: cubeText, kind: 'loaded', caption: 'Loaded',
      says: 'ALPHA.ASC: 8 vertices, 12 faces', drawn: true },
    { title: 'an empty file', file: 'empty.asc', text: '', kind: 'reader', caption: 'Model file',
      says: 'EMPTY.ASC: nothing to draw (no mesh)' },
    { title: 'an OBJ file named .asc', file: 'teapot.asc', text: objText, kind: 'reader', caption: 'Model file',
      says: 'TEAPOT.ASC: nothing to draw (no mesh)' },
    // The reader's message comes in the effect's Warning box, where it
    // stopped in a notice after it.
    { title: 'a file broken off in a number', file: 'broken.asc', text: malformedText, kind: 'message-box',
      caption: 'Warning', says: 'Number not found in file.Exitting...', stop: 'the end of the file' },
    { title: '50 MB of junk', file: 'junk.asc', bytes: () => junk(50 * 1024 * 1024), kind: 'message-box',
      caption: 'Warning', says: 'Token longer than 79 characters in file.Exitting...', stop: 'line 1' },
  ];
  for (const load of loads) {
    test(`${load.title}: "${load.says}"`, async () => {
      const path = scratchFile(load.file, load.bytes ? load.bytes() : load.text);
      const native = readerSays(path);
      if (native.failure !== null) {
        assert.equal(load.says, native.failure, 'kwo-host check says the same');
      }
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      assert.equal(await readerText(page), cubeLines.join('\n'));
      await page.setInputFiles('#openModels', path);
      const name = load.file.toUpperCase();
      const expected = [{ kind: load.kind, caption: load.caption, text: load.says }];
      if (load.stop) {
        const where = `${name} is malformed: the reader stops at ${load.stop} with "${load.says}"`;
        assert.equal(hostStop(path, name), where, 'kwo-host check stops there');
        expected.unshift({ kind: 'reader', caption: 'Model file', text: where });
      }
      await waitForNotices(page, expected, 120000);
      assert.equal((await panel(page)).selected, load.file.toUpperCase());
      assert.equal(await readerText(page), native.lines.length > 0 ? native.lines.join('\n') : '(the reader printed nothing)',
        'the reader\'s lines are this file\'s');
      await step(page);
      assert.equal(drawnColours((await canvasWords(page)).words, 0).size > 0, load.drawn === true);
      await closePage(page);
    });
  }

  const longName = 'm'.repeat(300) + '.asc';
  const refused = [
    { title: 'a name of 304 characters', file: longName,
      says: `${longName}: its name is 304 characters long; the model list holds names of up to 259` },
    { title: 'not an .ASC file', file: 'notes.txt', says: `notes.txt: not a model file; ${formatsTaken}` },
  ];
  for (const file of refused) {
    test(`refused, ${file.title}, and the cube stays: "${file.says.slice(-60)}"`, async () => {
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      const shown = await panel(page);
      await dropFiles(page, [{ name: file.file, text: cubeText }]);
      await waitForNotices(page, [{ kind: 'page', caption: 'Not opened', text: file.says }]);
      assert.deepEqual(await panel(page), shown, 'the list and the model are as they were');
      assert.equal(await readerText(page), cubeLines.join('\n'));
      await step(page);
      assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'the cube is still drawn');
      await closePage(page);
    });
  }

  // The import's worker tells the page which files are models; without it
  // the effect's worker opens what its panel lists, and refuses the rest.
  test('without the import, an .asc file opens and every other file is refused', async () => {
    const withoutImport = (context) => context.route('**/import_worker.js', (route) => route.fulfill({ status: 404 }));
    const page = await openPage({ model: 'cube.asc', frames: 1 }, undefined, withoutImport);
    await waitForPasses(page, 1);
    await dropFiles(page, [
      { name: 'notes.txt', text: 'not a model' }, { name: 'Alpha.asc', text: cubeText }, { name: 'house.obj', text: objText },
    ]);
    const taken = 'the page takes .asc model files, and imports none (the import did not start)';
    await waitForNotices(page, [
      { kind: 'loaded', caption: 'Loaded', text: 'ALPHA.ASC: 8 vertices, 12 faces' },
      { kind: 'page', caption: 'Not opened', text: `house.obj: not a model file; ${taken}` },
      { kind: 'page', caption: 'Not opened', text: `notes.txt: not a model file; ${taken}` },
    ]);
    assert.deepEqual(await panel(page), {
      enabled: true, models: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC', 'ALPHA.ASC'], selected: 'ALPHA.ASC', color: '#00ff00',
    });
    await closePage(page);
  });

  test('a dropped malformed file draws nothing until a good model is picked, which clears the notice', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await dropFiles(page, [{ name: 'broken.asc', text: malformedText }]);
    await waitForNotices(page, [
      { kind: 'reader', caption: 'Model file',
        text: 'BROKEN.ASC is malformed: the reader stops at the end of the file with "Number not found in file.Exitting..."' },
      { kind: 'message-box', caption: 'Warning', text: 'Number not found in file.Exitting...' },
    ]);
    for (let i = 0; i < 3; ++i) {
      await step(page);
      assert.equal(drawnColours((await canvasWords(page)).words, 0).size, 0, 'nothing drawn');
    }
    await page.selectOption('#model', 'STEPS.ASC');
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'STEPS.ASC: 20 vertices, 28 faces' }]);
    await step(page);
    assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'the good model is drawn');
    await closePage(page);
  });
});

describe('where the reader stopped in a malformed file', () => {
  const number = 'Number not found in file.Exitting...';
  const broken = [
    { title: 'a word for a number in a vertex', file: 'letter.asc',
      text: cubeText.replace('Vertex 4:  X: 80', 'Vertex 4:  X: eighty'), says: number, stop: 'line 10' },
    { title: 'a word for a number in a face', file: 'face.asc',
      text: cubeText.replace('Face 3:', 'Face 3: A:zz'), says: number, stop: 'line 21' },
    { title: 'a token of 100 characters on the second line', file: 'token.asc', text: '\n' + 'x'.repeat(100) + '\n',
      says: 'Token longer than 79 characters in file.Exitting...', stop: 'line 2' },
    { title: 'broken off in a number', file: 'cut.asc', text: malformedText, says: number,
      stop: 'the end of the file' },
  ];
  for (const file of broken) {
    test(`${file.title}: ${file.stop}`, async () => {
      const path = scratchFile(file.file, file.text);
      const name = file.file.toUpperCase();
      const where = `${name} is malformed: the reader stops at ${file.stop} with "${file.says}"`;
      assert.equal(hostStop(path, name), where, 'kwo-host check says the same');
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await dropFiles(page, [{ name: file.file, text: file.text }]);
      await waitForNotices(page, [
        { kind: 'reader', caption: 'Model file', text: where },
        { kind: 'message-box', caption: 'Warning', text: file.says },
      ]);
      assert.equal(await readerText(page), readerSays(path).lines.join('\n'),
        'the reader\'s lines are printed once, not again for the place');
      await closePage(page);
    });
  }
});

describe('settings blocks', () => {
  const blocks = [
    { name: 'a new instance\'s block', bytes: [1, 0, 0, 0, 0x00, 0xff, 0x00, 0x00],
      says: 'stored.blk: on, colour #00ff00, no model' },
    { name: 'off, 0x123456, a model of the folder', bytes: [0, 0, 0, 0, 0x56, 0x34, 0x12, 0, ...Buffer.from('steps.asc')],
      says: 'stored.blk: off, colour #123456, model STEPS.ASC', loaded: 'STEPS.ASC: 20 vertices, 28 faces' },
    { name: 'a name in upper case', bytes: [1, 0, 0, 0, 0xff, 0xff, 0xff, 0, ...Buffer.from('CUBE.ASC')],
      says: 'stored.blk: on, colour #ffffff, model CUBE.ASC', loaded: 'CUBE.ASC: 8 vertices, 12 faces' },
  ];
  for (const block of blocks) {
    test(`restored and saved again: ${block.name}`, async () => {
      const page = await openPage({ frames: 1 });
      await waitForPasses(page, 1);
      await page.setInputFiles('#loadSettings', settingsFile(block.bytes));
      const said = [{ kind: 'saved', caption: 'Restored', text: block.says }];
      if (block.loaded) {
        said.unshift({ kind: 'loaded', caption: 'Loaded', text: block.loaded });
      }
      await waitForNotices(page, said);
      const color = '#' + [6, 5, 4].map((i) => block.bytes[i].toString(16).padStart(2, '0')).join('');
      const shown = await panel(page);
      assert.equal(shown.color, color, 'the swatch shows the block\'s colour');
      assert.equal(shown.enabled, block.bytes[0] !== 0, 'the check box shows the block');
      const name = Buffer.from(block.bytes.slice(8)).toString().toUpperCase();
      assert.equal(shown.selected, name === '' ? null : name, 'the list shows its model');
      const saved = await downloadBy(page, () => page.click('#saveSettings'));
      assert.deepEqual([...saved.bytes], block.bytes);
      await closePage(page);
    });
  }

  // Each refused on one page: nothing the panel shows changes, nor the block it saves.
  describe('refused, and nothing changes', () => {
    const start = [0, 0, 0, 0, 0x00, 0x80, 0xff, 0x00];
    const named = (text) => [1, 0, 0, 0, 0x00, 0xff, 0x00, 0x00, ...Buffer.from(text, 'latin1')];
    const faults = [
      { title: 'an empty file', bytes: [],
        says: 'it is 0 bytes long, and a settings block is 8 to 270 (on or off, the colour, the model\'s name)' },
      { title: 'seven bytes', bytes: start.slice(0, 7),
        says: 'it is 7 bytes long, and a settings block is 8 to 270 (on or off, the colour, the model\'s name)' },
      { title: 'a name longer than an instance keeps', bytes: named('a'.repeat(259) + '.asc'),
        says: 'it is 271 bytes long, and a settings block is 8 to 270 (on or off, the colour, the model\'s name)' },
      { title: '16 bytes of a JPEG', bytes: [0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01],
        says: 'it starts with 0xE0FFD8FF, where a settings block has 0 (off) or 1 (on)' },
      { title: 'a colour with its top byte set', bytes: [1, 0, 0, 0, 0x00, 0x00, 0xff, 0x01],
        says: 'its colour 0x01FF0000 has its top byte set; a colour is 0x00RRGGBB' },
      { title: 'a line break in the name', bytes: named('cu\nbe.asc'),
        says: 'its model name holds the byte 0x0A at offset 10, which no file name has' },
      { title: 'a NUL inside the name', bytes: named('cube\0.asc'),
        says: 'its model name holds the byte 0x00 at offset 12, which no file name has' },
      { title: 'a path for a name', bytes: named('../cube.asc'),
        says: 'its model name "../cube.asc" is not the name of a file in the model folder' },
      { title: 'a device\'s name', bytes: named('CON'),
        says: 'its model name "CON" is not the name of a file in the model folder' },
      { title: 'a model the list lacks', bytes: named('gone.asc'),
        says: 'it names gone.asc, which is not in the model list: open that model first' },
      { title: 'a file of 70 000 bytes', bytes: new Array(70000).fill(0),
        says: 'it is 70,000 bytes long, far longer than a settings block' },
    ];
    let page;
    let shown;
    let block;
    // The block each case compares is the one Save settings would download,
    // taken through the page's own call: one download is tested here, not a
    // dozen in a row.
    const savedBlock = () => page.evaluate(() => window.orxPage.settingsBlock());
    before(async () => {
      page = await openPage({ model: 'cube.asc', color: 'ff8000', frames: 1 });
      await waitForPasses(page, 1);
      shown = await panel(page);
      block = [...(await downloadBy(page, () => page.click('#saveSettings'))).bytes];
      assert.deepEqual(await savedBlock(), block, 'the call gives the bytes the button downloads');
    });
    after(() => closePage(page));

    for (const fault of faults) {
      test(`${fault.title}: "${fault.says}"`, async () => {
        await page.setInputFiles('#loadSettings', settingsFile(fault.bytes));
        await waitForNotices(page, [
          { kind: 'page', caption: 'Not restored', text: `stored.blk: ${fault.says}. Nothing was changed.` },
        ]);
        assert.deepEqual(await panel(page), shown);
        assert.deepEqual(await savedBlock(), block);
      });
    }
  });

  // The browser drops an eleventh download started within a second of the
  // tenth before it; the page holds such a download back instead.
  test('saving again and again loses no download', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const block = [...(await downloadBy(page, () => page.click('#saveSettings'))).bytes];
    for (let i = 2; i <= 14; ++i) {
      const saved = await downloadBy(page, () => page.click('#saveSettings'));
      assert.deepEqual([saved.name, [...saved.bytes]], ['cube.blk', block], `download ${i}`);
    }
    await closePage(page);
  });
});

describe('taking results out', () => {
  test('the picture as a PNG holds the canvas\'s pixels, kwo-host\'s for as many passes', async () => {
    const view = { model: 'castle.asc', width: 320, height: 200, frames: 37, color: 'ff8000', background: '101020' };
    const page = await openPage(view);
    await waitForPasses(page, 37);
    const png = await downloadBy(page, () => page.click('#savePicture'));
    assert.equal(png.name, 'castle-37.png');
    const decoded = await pngWords(page, png.bytes);
    assert.deepEqual([decoded.width, decoded.height], [320, 200]);
    assert.equal(firstDifference(decoded.words, (await canvasWords(page)).words), -1, 'the canvas');
    assert.equal(firstDifference(decoded.words, hostWords({ ...view, model: join(projectRoot, 'models', 'castle.asc') })),
      -1, 'kwo-host render');
    await waitForNotices(page, [
      { kind: 'saved', caption: 'Saved', text: 'castle-37.png: the picture after frame 37, 320 × 200' },
    ]);
    await closePage(page);
  });

  // A fresh instance from frame 1, as kwo-host render makes it, whatever the
  // page has turned meanwhile; the page keeps turning while it is made.
  const turns = [
    { model: 'cube.asc', width: 640, height: 480, color: '00ff00', background: '000000' },
    { model: 'castle.asc', width: 320, height: 200, color: 'ff8000', background: '102030' },
  ];
  for (const view of turns) {
    test(`one turn as a GIF is kwo-host's file: ${view.model} at ${view.width} × ${view.height}, ` +
      `#${view.color} on #${view.background}`, async () => {
      const host = join(scratch, 'host.gif');
      hostGif(host, { ...view, model: join(projectRoot, 'models', view.model) });
      const page = await openPage(view);
      await page.waitForFunction(() => Number(document.body.dataset.passes) >= 5);
      assert.equal(await page.isVisible('#pausedNote'), false, 'running: no note on the colour');
      const started = await passes(page);
      await page.evaluate(() => {
        window.progressSeen = [];
        new MutationObserver(() => window.progressSeen.push(document.getElementById('progressText').textContent))
          .observe(document.getElementById('progressText'), { childList: true });
      });
      const gif = await downloadBy(page, () => page.click('#saveTurn'));
      assert.ok(await passes(page) > started, 'the page turned while the GIF was made');
      const stem = view.model.replace(/\.asc$/, '');
      const progress = await page.evaluate(() => window.progressSeen);
      assert.ok(progress.includes(`Making ${stem}.gif: frame 180 of 360`), 'progress on the way');
      assert.equal(progress.at(-1), `Making ${stem}.gif: frame 360 of 360`);
      assert.equal(await page.isVisible('#progress'), false, 'the progress goes when it is done');
      assert.equal(gif.name, `${stem}.gif`);
      assert.ok(gif.bytes.equals(readFileSync(host)), 'the same bytes as kwo-host render --frames 360');
      await waitForNotices(page, [{ kind: 'saved', caption: 'Saved',
        text: `${stem}.gif: one whole turn, 360 frames of ${view.width} × ${view.height} (${grouped(gif.bytes.length)} bytes)` }]);
      await closePage(page);
    });
  }

  test('an .ASC fitted to the frame is kwo-host import\'s file, and fills the picture', async () => {
    // The cube at a ten-thousandth of its size: a dot as it is.
    const tinyText = cubeText.replace(/([XYZ]): (-?)80\b/g, '$1: $20.008');
    const tiny = scratchFile('tiny.asc', tinyText);
    const fitted = join(scratch, 'tiny-fitted.asc');
    execFileSync(kwoHost, ['import', tiny, '-o', fitted], { stdio: ['ignore', 'ignore', 'inherit'] });
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await page.setInputFiles('#openModels', tiny);
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'TINY.ASC: 8 vertices, 12 faces' }]);
    await step(page);
    const dot = drawnBox(await canvasWords(page), 0);
    assert.ok(dot.height <= 2 && dot.width <= 2, `opened as it is, a dot (${JSON.stringify(dot)})`);
    await page.click('#fitModel');
    await page.waitForFunction(() => document.getElementById('model').value === 'TINY-FITTED.ASC');
    assert.ok((await notices(page)).some((n) => n.kind === 'loaded' && n.text === 'TINY-FITTED.ASC: 8 vertices, 12 faces'));
    assert.deepEqual((await panel(page)).models, ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC', 'TINY.ASC', 'TINY-FITTED.ASC']);
    const download = await downloadBy(page, () => page.click('#downloadModel'));
    assert.equal(download.name, 'tiny-fitted.asc');
    assert.ok(download.bytes.equals(readFileSync(fitted)), 'the same bytes as kwo-host import');
    await step(page);
    const words = (await canvasWords(page)).words;
    assert.equal(firstDifference(words, hostWords({ model: fitted, width: 640, height: 480, frames: 1,
      color: '00ff00', background: '000000' })), -1, 'kwo-host render of the fitted file');
    const box = drawnBox({ words, width: 640, height: 480 }, 0);
    assert.ok(box.height > 240, `fitted, it fills the picture (${JSON.stringify(box)})`);
    await closePage(page);
  });

  test('the model shown downloads as the file it came from, under its own name', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const bundled = await downloadBy(page, () => page.click('#downloadModel'));
    assert.equal(bundled.name, 'cube.asc');
    assert.equal(bundled.bytes.toString(), cubeText);
    await page.setInputFiles('#openModels', { name: 'My Steps.asc', mimeType: 'text/plain', buffer: readFileSync(join(projectRoot, 'models', 'steps.asc')) });
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'MY STEPS.ASC: 20 vertices, 28 faces' }]);
    const opened = await downloadBy(page, () => page.click('#downloadModel'));
    assert.equal(opened.name, 'My Steps.asc');
    assert.deepEqual(opened.bytes, readFileSync(join(projectRoot, 'models', 'steps.asc')));
    await closePage(page);
  });
});

describe('the share link', () => {
  async function controls(page) {
    return {
      ...(await panel(page)),
      background: await page.inputValue('#backgroundText'),
      width: await page.inputValue('#width'),
      height: await page.inputValue('#height'),
      running: await page.evaluate(() => document.body.dataset.running),
    };
  }

  test('the address follows the controls; the link opens the same controls and the same picture', async () => {
    const page = await openPage({ model: 'cube.asc' });
    await page.selectOption('#model', 'STEPS.ASC');
    await page.fill('#colorText', 'ff8000');
    await page.press('#colorText', 'Enter');
    await page.fill('#backgroundText', '#101020');
    await page.press('#backgroundText', 'Enter');
    await page.fill('#width', '800');
    await page.press('#width', 'Enter');
    await page.fill('#height', '600');
    await page.press('#height', 'Enter');
    await page.click('#pause');
    await step(page);
    await step(page);
    const link = new URL(page.url());
    const frames = link.searchParams.get('frames');
    assert.deepEqual(Object.fromEntries(link.searchParams), {
      model: 'steps.asc', width: '800', height: '600', color: 'ff8000', background: '101020', paused: '1', frames,
    });
    assert.ok(Number(frames) >= 2, 'the passes since steps.asc was loaded');
    assert.equal(await page.inputValue('#linkText'), page.url());
    const shown = await controls(page);
    const picture = await canvasWords(page);

    const again = await openPage(Object.fromEntries(link.searchParams));
    await waitForPasses(again, Number(frames));
    assert.deepEqual(await controls(again), shown);
    assert.equal(firstDifference((await canvasWords(again)).words, picture.words), -1, 'the same picture');
    assert.equal(firstDifference(picture.words, hostWords({
      model: join(projectRoot, 'models', 'steps.asc'), width: 800, height: 600, frames: Number(frames),
      color: 'ff8000', background: '101020',
    })), -1, 'kwo-host\'s for as many passes');
    assert.equal(again.url(), page.url(), 'its address is the link');
    await closePage(again);
    await closePage(page);
  });

  test('opened with every parameter it reads, none at its default, the link keeps each of them', async () => {
    const query = {
      model: 'steps.asc', width: '800', height: '600', color: 'ff8000', background: '101020', enabled: '0',
      paused: '1', frames: '3', importMemory: '512', up: 'x', faces: '2000',
    };
    const page = await openPage(query);
    await waitForPasses(page, 3);
    assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), query);
    assert.equal(await page.inputValue('#linkText'), page.url());
    assert.deepEqual(await notices(page), [{ kind: 'loaded', caption: 'Loaded', text: 'STEPS.ASC: 20 vertices, 28 faces' }],
      'no parameter was refused');
    await closePage(page);
  });

  // Kept in this browser, a dropped model is named in the link, which shows
  // it here and not elsewhere; the page says so.
  test('a dropped model travels in a link as its name only, and the page says so', async () => {
    const page = await openPage({ model: 'steps.asc', frames: 1 });
    await waitForPasses(page, 1);
    assert.equal(await page.textContent('#shareNote'), '');
    await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'MINE.ASC: 8 vertices, 12 faces' }]);
    assert.equal(await page.textContent('#shareNote'), 'MINE.ASC is yours: the link names it, and shows it in this ' +
      'browser only.');
    assert.equal(new URL(page.url()).searchParams.get('model'), 'Mine.asc');
    await page.selectOption('#model', 'CUBE.ASC');
    await page.waitForFunction(() => new URL(location.href).searchParams.get('model') === 'cube.asc');
    assert.equal(await page.textContent('#shareNote'), '');
    await closePage(page);
  });

  // Each bad parameter is named with what it may be, and its default is used.
  const bad = [
    { query: { width: '5000' }, says: 'width=5000: a whole number from 320 to 1920; 640 is used', link: { width: '640' } },
    { query: { width: '100' }, says: 'width=100: a whole number from 320 to 1920; 640 is used', link: { width: '640' } },
    { query: { height: 'abc' }, says: 'height=abc: a whole number from 200 to 1080; 480 is used', link: { height: '480' } },
    { query: { color: 'green' }, says: 'color=green: six hex digits RRGGBB or three RGB; 00ff00 is used', link: { color: '00ff00' } },
    { query: { background: '12345' }, says: 'background=12345: six hex digits RRGGBB or three RGB; 000000 is used', link: { background: '000000' } },
    { query: { frames: '-1' }, says: 'frames=-1: a whole number of passes, 0 or more; the page runs on', link: { frames: null } },
    { query: { enabled: 'yes' }, says: 'enabled=yes: 0 (off) or 1 (on); 1 is used', link: { enabled: null } },
    { query: { paused: '2' }, says: 'paused=2: 0 or 1; 0 is used', link: { paused: null } },
    { query: { up: 'w' }, says: 'up=w: the import\'s up axis, x, y or z; the format\'s own is used', link: { up: null } },
    { query: { faces: '-3' }, says: 'faces=-3: the faces the import simplifies to, a whole number from 1 to 4,000,000; ' +
      'every face is kept', link: { faces: null } },
    { query: { model: 'nosuch.asc' }, says: 'model=nosuch.asc: a model of the page (castle.asc, cube.asc, steps.asc); castle.asc is used',
      link: { model: 'castle.asc' } },
  ];
  for (const { query, says, link } of bad) {
    test(`${new URLSearchParams(query)}: "${says}"`, async () => {
      const page = await openPage(query);
      await page.waitForFunction(() => Number(document.body.dataset.passes) >= 2);
      const shown = await notices(page);
      assert.deepEqual(shown.filter((notice) => notice.kind === 'page'), [{ kind: 'page', caption: 'Address', text: says }]);
      assert.ok(shown.some((notice) => notice.kind === 'loaded'), 'the default model is loaded');
      const params = new URL(page.url()).searchParams;
      for (const [name, value] of Object.entries(link)) {
        assert.equal(params.get(name), value, `the address has ${name}=${value}`);
      }
      assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'the model is drawn');
      await closePage(page);
    });
  }

  test('frames=0 shows the background, paused, and no notice but the load\'s', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 0, background: '102030' });
    await waitForPasses(page, 0);
    const frame = await canvasWords(page);
    assert.equal(drawnColours(frame.words, 0x102030).size, 0, 'every pixel is the background');
    assert.deepEqual((await notices(page)).map((notice) => notice.kind), ['loaded']);
    assert.equal(new URL(page.url()).searchParams.get('paused'), '1');
    await closePage(page);
  });
});

describe('layout', () => {
  // The phone is a touch screen, as a phone's browser reports it.
  const viewports = [
    { width: 1280, height: 800 },
    { width: 1920, height: 1080 },
    { width: 390, height: 844, touch: true },
  ];
  const frames = [[640, 480], [1920, 1080], [320, 200]];
  const openAt = ({ width, height, touch }, query) => openServedPage(browser, served.url, query, { width, height },
    async () => {}, { hasTouch: touch === true, isMobile: touch === true });
  for (const viewport of viewports) {
    for (const [width, height] of frames) {
      test(`${viewport.width}x${viewport.height}, a ${width}x${height} frame: no sideways scroll, the picture, its ` +
        'readout and Open in view, nothing cut off, a long name cut short', async () => {
        const page = await openAt(viewport, { model: 'cube.asc', width, height, frames: 1 });
        await waitForPasses(page, 1);
        const measure = () => page.evaluate(() => {
          const box = (element) => element.getBoundingClientRect().toJSON();
          const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
          const controls = [...document.querySelectorAll('button, select, input, summary, label.file')]
            .filter(shown)
            .map((element) => ({ id: element.id || element.textContent.trim().slice(0, 30), box: box(element) }));
          return {
            scrollWidth: document.scrollingElement.scrollWidth,
            canvas: box(document.getElementById('frame')),
            readout: box(document.getElementById('readout')),
            open: box(document.querySelector('label.file.primary')),
            column: [box(document.getElementById('controls')).left, box(document.getElementById('controls')).width],
            controls,
            scale: Number(document.getElementById('frame').dataset.scale),
            size: document.getElementById('shownSize').textContent,
          };
        });
        const before = await measure();
        const longName = 'a model with a name far longer than the column is wide, '.repeat(3).trim() + '.asc';
        await dropFiles(page, [{ name: longName, text: cubeText }]);
        await page.waitForFunction((name) => document.getElementById('model').value === name, longName.toUpperCase());
        const after = await measure();
        for (const part of ['canvas', 'readout', 'column', 'scale']) {
          assert.deepEqual(after[part], before[part], `the ${part} stays as it was for a long name`);
        }
        assert.ok(after.scrollWidth <= viewport.width, `no sideways scroll (${after.scrollWidth})`);
        const inView = ({ left, top, right, bottom }) => left >= 0 && top >= 0 && right <= viewport.width &&
          bottom <= viewport.height;
        for (const part of ['canvas', 'readout', 'open']) {
          assert.ok(inView(after[part]), `the ${part} lies within the viewport: ${JSON.stringify(after[part])}`);
        }
        // On a wide screen every control is in view without scrolling; on
        // the phone the page scrolls down, and none is cut at the sides.
        const cut = after.controls.filter(({ box }) => (viewport.touch ? box.left < 0 || box.right > viewport.width
          : !inView(box))).map(({ id, box }) => `${id}: ${JSON.stringify(box)}`);
        assert.deepEqual(cut, [], 'nothing cut off');
        // Whole multiples where the largest that fits fills most of the room;
        // between them only where it would not.
        if (after.scale > 1 && !Number.isInteger(after.scale)) {
          assert.ok(Math.floor(after.scale) < 0.75 * after.scale, `a scale of ${after.scale} where a whole one fits`);
        }
        assert.equal(Math.round(after.canvas.width - 2), Math.floor(width * after.scale), 'the aspect kept');
        const times = Number.isInteger(after.scale) ? String(after.scale) : after.scale.toFixed(2);
        assert.equal(after.size, `${width} × ${height}` + (after.scale === 1 ? '' : `, shown at ${times}×`),
          'the real size shown');
        if (viewport.width === 1920 && width === 640) {
          assert.ok(after.scale >= 1.5, `at 1920 × 1080 the picture fills the room (${after.scale}×)`);
        }
        const ellipsis = await page.$eval('#model', (select) => select.scrollWidth > select.clientWidth ||
          getComputedStyle(select).textOverflow === 'ellipsis');
        assert.ok(ellipsis, 'the long name is cut with an ellipsis');
        await closePage(page);
      });
    }
  }

  test('on a touch screen every control is 44 px high at the least, and no keys are shown', async () => {
    const page = await openAt(viewports[2], { model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await page.click('#reports summary');
    // A check box and a file input are hit through their labels.
    const targets = 'button, select, input:not([type="checkbox"], [type="file"]), summary, label.file, label.check';
    const small = await page.$$eval(targets, (elements) => elements
      .filter((element) => element.getClientRects().length > 0)
      .map((element) => ({ id: element.id || element.textContent.trim().slice(0, 30), box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.height < 44 || box.width < 44)
      .map(({ id, box }) => `${id}: ${box.width}x${box.height}`));
    assert.deepEqual(small, []);
    assert.equal(await page.isVisible('#keys'), false, 'no keyboard hints');
    await closePage(page);
  });

  test('every control is at least 24 px each way and has a real label; the canvas has a name', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const small = await page.$$eval('button, select, input, a, summary, label.file', (elements) => elements
      .filter((element) => element.getClientRects().length > 0)
      .map((element) => ({ id: element.id || element.textContent, box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.width < 24 || box.height < 24)
      .map(({ id, box }) => `${id}: ${box.width}x${box.height}`));
    assert.deepEqual(small, []);
    const labels = [
      ['Enable 3D effect', 'enabled'], ['Model', 'model'], ['Colour', 'colorText'], ['Colour picker', 'color'],
      ['Width', 'width'], ['Height', 'height'], ['Background', 'backgroundText'], ['Background picker', 'background'],
      ['Open model files', 'openModels'], ['Import: up axis', 'upAxis'],
      ['Import: faces', 'simplifyFaces'], ['Restore settings', 'loadSettings'],
    ];
    for (const [label, id] of labels) {
      assert.equal(await page.getByLabel(label, { exact: true }).getAttribute('id'), id, `"${label}" labels #${id}`);
    }
    const picture = page.getByRole('img', { name: /CUBE\.ASC/ });
    assert.equal(await picture.getAttribute('id'), 'frame');
    assert.match(await picture.getAttribute('aria-label'), /640 × 480: CUBE\.ASC, drawn in #00ff00, on #000000/);
    assert.equal(await page.getAttribute('#notices', 'aria-live'), 'polite');
    await closePage(page);
  });
});

describe('the keyboard alone', () => {
  // Tab until the control has the focus; every control must be reached so.
  async function tabTo(page, selector) {
    for (let i = 0; i < 60; ++i) {
      if (await page.evaluate((wanted) => document.activeElement?.matches(wanted), selector)) {
        return;
      }
      await page.keyboard.press('Tab');
    }
    assert.fail(`${selector} is not reached with Tab`);
  }

  // The file chooser a control opens on Space, reached with Tab.
  async function chooserBySpace(page, selector) {
    await tabTo(page, selector);
    return chooserBy(page, () => page.keyboard.press('Space'));
  }

  test('every control is reached with Tab and worked with keys; Space and → drive the passes', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 3 });
    await waitForPasses(page, 3);

    await tabTo(page, '#enabled');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => new URL(location.href).searchParams.get('enabled') === '0');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => new URL(location.href).searchParams.get('enabled') === null);

    await tabTo(page, '#model');
    await page.keyboard.press('ArrowDown');
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'STEPS.ASC: 20 vertices, 28 faces' }]);

    await tabTo(page, '#colorText');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('ff8000');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('color').value === '#ff8000');

    await tabTo(page, '#width');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('5000');
    await page.keyboard.press('Enter');
    await waitForNotices(page, [
      { kind: 'page', caption: 'Size', text: '5000: the width is a whole number from 320 to 1920; 1920 is used' },
    ]);
    assert.equal(await page.inputValue('#width'), '1920');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('800');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('frame').width === 800);
    await tabTo(page, '#height');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('600');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('frame').height === 600);

    await tabTo(page, '#backgroundText');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('202020');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => new URL(location.href).searchParams.get('background') === '202020');

    await tabTo(page, '#pause');
    const before = await passes(page);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.running === 'true');
    await page.waitForFunction((n) => Number(document.body.dataset.passes) > n + 2, before);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.running === 'false');

    await tabTo(page, '#step');
    let count = await settledPasses(page);
    await page.keyboard.press('Enter');
    await waitForPasses(page, count + 1);

    // The picture takes the focus; Space runs and pauses, → steps once.
    await tabTo(page, '#frame');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.body.dataset.running === 'true');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.body.dataset.running === 'false');
    count = await settledPasses(page);
    await page.keyboard.press('ArrowRight');
    await waitForPasses(page, count + 1);

    const chooser = await chooserBySpace(page, '#openModels');
    await chooser.setFiles({ name: 'Keys.asc', mimeType: 'text/plain', buffer: Buffer.from(cubeText) });
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'KEYS.ASC: 8 vertices, 12 faces' }]);

    let savedBlock;
    for (const [id, name] of [['savePicture', /^Keys-\d+\.png$/], ['downloadModel', /^Keys\.asc$/], ['saveSettings', /^Keys\.blk$/]]) {
      await tabTo(page, '#' + id);
      const saved = await downloadBy(page, () => page.keyboard.press('Enter'));
      assert.match(saved.name, name);
      if (id === 'saveSettings') {
        savedBlock = saved.bytes;
      }
    }

    await tabTo(page, '#removeModel');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => ![...document.getElementById('model').options].some((o) => o.value === 'KEYS.ASC'));

    const restore = await chooserBySpace(page, '#loadSettings');
    await restore.setFiles(settingsFile(savedBlock));
    await waitForNotices(page, [{ kind: 'page', caption: 'Not restored',
      text: 'stored.blk: it names KEYS.ASC, which is not in the model list: open that model first. Nothing was changed.' }]);

    // The notice's close button, reached with Tab; Escape closes the newest.
    await tabTo(page, '#notices .close');
    await page.keyboard.press('Enter');
    assert.deepEqual(await notices(page), []);
    const another = await chooserBySpace(page, '#openModels');
    await another.setFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await page.waitForSelector('#notices li');
    await page.keyboard.press('Escape');
    assert.deepEqual(await notices(page), []);

    // Folded at first, the reader's lines open with Enter.
    await tabTo(page, '#readerOutput summary');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#readerOutput', (details) => details.open), true, 'the reader\'s lines open');
    await closePage(page);
  });
});

describe('large files', () => {
  test('a 45 MB model: progress while it is read and loaded, no main-thread task of 100 ms or more', async () => {
    const path = scratchFile('sheet.asc', sheetModel(500));
    const page = await openPage({ model: 'cube.asc' });
    await page.evaluate(() => {
      window.seen = { tasks: [], progress: [] };
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.seen.tasks.push(entry.duration);
        }
      }).observe({ type: 'longtask' });
      const text = document.getElementById('progressText');
      new MutationObserver(() => window.seen.progress.push(text.textContent))
        .observe(text, { childList: true, characterData: true, subtree: true });
    });
    await page.setInputFiles('#openModels', path);
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'SHEET.ASC: 250,000 vertices, 498,002 faces' }],
      120000);
    const seen = await page.evaluate(() => window.seen);
    const stages = (verb) => seen.progress.filter((text) => text.startsWith(`${verb} SHEET.ASC: `));
    assert.ok(stages('Reading').length >= 10, `reading reports its progress: ${seen.progress.slice(0, 3)}`);
    assert.ok(stages('Loading').length >= 10, 'loading reports its progress');
    assert.match(stages('Loading').at(-1), / of 4\d\.\d MB$/);
    assert.ok(Math.max(0, ...seen.tasks) < 100, `the longest main-thread task: ${Math.max(0, ...seen.tasks)} ms`);
    assert.equal(await page.isHidden('#progress'), true, 'the progress goes when the load is done');
    await closePage(page);
  });

  test('opened models can be removed, and their memory is given back', async () => {
    const text = sheetModel(150);
    const paths = Array.from({ length: 10 }, (_, i) => scratchFile(`copy${i}.asc`, text));
    const page = await openPage({ model: 'cube.asc' });
    const memory = () => page.evaluate(async () => (await performance.measureUserAgentSpecificMemory()).bytes);
    const empty = await memory();
    await page.setInputFiles('#openModels', paths);
    await page.waitForFunction(() => document.getElementById('model').value === 'COPY0.ASC');
    const full = await memory();
    assert.ok(full - empty > 8 * text.length, `ten copies take room: ${empty} → ${full} bytes`);
    for (let i = 0; i < 10; ++i) {
      // Picked (again, for the first), it loads before it is removed.
      await page.selectOption('#model', `COPY${i}.ASC`);
      await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: `COPY${i}.ASC: 22,500 vertices, 44,402 faces` }]);
      await page.click('#removeModel');
      await waitForNotices(page, [
        { kind: 'loaded', caption: 'Loaded', text: 'CASTLE.ASC: 745 vertices, 842 faces' },
        { kind: 'page', caption: 'Removed',
          text: `COPY${i}.ASC: ${(text.length / 1048576).toFixed(1)} MB given back, and from this browser's storage` },
      ]);
    }
    assert.deepEqual((await panel(page)).models, ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC']);
    const after = await memory();
    assert.ok(after - empty < 2 * text.length, `given back: ${empty} → ${full} → ${after} bytes`);
    await closePage(page);
  });
});

describe('two instances take turns at the passes', () => {
  async function runTo(page, wanted) {
    await page.waitForFunction((n) => Number(document.body.dataset.passes) >= n, wanted, { timeout: 120000 });
  }

  // Paused, once the passes under way have come: the picture, the link's
  // passes since the load, and which instance drew how many.
  async function settled(page) {
    await page.click('#pause');
    await settledPasses(page);
    return {
      picture: await canvasWords(page),
      frames: Number(new URL(page.url()).searchParams.get('frames')),
      drawnBy: await page.evaluate(() => window.orxPage.drawnBy()),
    };
  }

  test('switched off and on and recoloured while running, the picture is kwo-host\'s for as many turns', async () => {
    const page = await openPage({ model: 'steps.asc', width: 320, height: 200 });
    await runTo(page, 20);
    await page.uncheck('#enabled');
    await runTo(page, (await passes(page)) + 6);
    await page.check('#enabled');
    await page.fill('#colorText', 'ff8000');
    await page.press('#colorText', 'Enter');
    await runTo(page, (await passes(page)) + 15);
    const { picture, frames, drawnBy } = await settled(page);
    assert.ok(drawnBy[0] > 0 && drawnBy[1] > 0, `both instances drew: ${drawnBy}`);
    assert.ok(frames >= 35 && frames < (await passes(page)), `${frames} turns: the passes while off did not turn`);
    assert.equal(firstDifference(picture.words, hostWords({
      model: join(projectRoot, 'models', 'steps.asc'), width: 320, height: 200, frames, color: 'ff8000',
      background: '000000',
    })), -1);
    await closePage(page);
  });

  test('with the partner ended the first instance draws on alone, the same pixels', async () => {
    const page = await openPage({ model: 'castle.asc', width: 320, height: 200 });
    await runTo(page, 12);
    await page.evaluate(() => window.orxPage.endPartner());
    const [, partnerBefore] = await page.evaluate(() => window.orxPage.drawnBy());
    await runTo(page, (await passes(page)) + 20);
    const { picture, frames, drawnBy } = await settled(page);
    assert.equal(drawnBy[1], partnerBefore, 'the partner drew no more');
    assert.equal(firstDifference(picture.words, hostWords({
      model: join(projectRoot, 'models', 'castle.asc'), width: 320, height: 200, frames, color: '00ff00',
      background: '000000',
    })), -1);
    await closePage(page);
  });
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

// A page's own storage lasts as long as its browser context: a reload, a
// link opened in another tab and a new visit all find the models again.
describe('the person\'s models stay', () => {
  const kept = { kind: 'loaded', caption: 'Loaded', text: 'MINE.ASC: 8 vertices, 12 faces' };

  test('across a reload and a new visit, until Forget my models', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
    await waitForNotices(page, [kept]);
    await dropFiles(page, [{ name: 'house.obj', text: objText }]);
    await importOutcome(page);
    const mine = { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['HOUSE.ASC', 'MINE.ASC'] };
    assert.deepEqual(await listGroups(page), mine);
    const house = await downloadBy(page, () => page.click('#downloadModel'));

    await waitForKept(page);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.deepEqual(await listGroups(page), mine, 'back after a reload');
    assert.equal((await panel(page)).selected, 'HOUSE.ASC', 'the address named the model shown');
    const again = await downloadBy(page, () => page.click('#downloadModel'));
    assert.ok(again.bytes.equals(house.bytes), 'the same bytes as imported');
    assert.match(await page.textContent('#keptNote'), /^Kept in this browser/);

    const visit = await openInContext(page.context(), served.url);
    assert.deepEqual(await listGroups(visit), mine, 'back at a new visit');
    assert.equal((await panel(visit)).selected, 'CASTLE.ASC', 'a new visit shows the default');
    await visit.click('#forgetModels');
    await visit.waitForFunction(() => document.querySelector('#notices li b')?.textContent === 'Removed');
    assert.match((await notices(visit))[0].text, /^HOUSE\.ASC, MINE\.ASC: \d KB given back, and from this browser's storage$/);
    assert.deepEqual(await listGroups(visit), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] });
    assert.equal(await visit.isDisabled('#forgetModels'), true, 'nothing left to forget');
    await closeOnly(visit);

    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] }, 'forgotten for good');
    assert.ok((await notices(page)).some((notice) => notice.caption === 'Address' &&
      notice.text.startsWith('model=house.asc: ')), 'the old address\'s model is gone, and the page says so');
    await closePage(page);
  });

  test('the copied link opened anew shows the same controls, the person\'s models still there', async () => {
    const grant = (context) => context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = await openPage({ model: 'steps.asc' }, undefined, grant);
    await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
    await waitForNotices(page, [kept]);
    await page.fill('#colorText', 'f80');
    await page.press('#colorText', 'Enter');
    await page.fill('#width', '800');
    await page.press('#width', 'Enter');
    await page.selectOption('#upAxis', 'z');
    await page.fill('#simplifyFaces', '500');
    await page.press('#simplifyFaces', 'Enter');
    await page.click('#pause');
    await settledPasses(page);
    await page.click('#copyLink');
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, page.url(), 'the address is the link');
    const params = Object.fromEntries(new URL(link).searchParams);
    assert.deepEqual(params, {
      model: 'Mine.asc', width: '800', height: '480', color: 'ff8800', background: '000000', paused: '1',
      frames: params.frames, up: 'z', faces: '500',
    });
    await waitForNotices(page, [{ kind: 'saved', caption: 'Link copied', text: 'The link is on the clipboard: ' +
      `model Mine.asc, 800 × 480, colour #ff8800 on #000000, paused at frame ${params.frames}, imports with Z up, ` +
      'simplified to 500 faces. MINE.ASC itself does not travel in it: a model you open stays on this computer.' }]);
    const shown = await panel(page);
    const picture = await canvasWords(page);

    await waitForKept(page);
    const again = await openInContext(page.context(), link);
    await waitForPasses(again, Number(params.frames));
    assert.deepEqual(await panel(again), shown, 'the same controls, the person\'s model shown');
    assert.deepEqual(await listGroups(again), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['MINE.ASC'] });
    assert.deepEqual([await again.inputValue('#upAxis'), await again.inputValue('#simplifyFaces')], ['z', '500']);
    assert.equal(firstDifference((await canvasWords(again)).words, picture.words), -1, 'the same picture');
    assert.equal(again.url(), link);
    await closeOnly(again);
    await closePage(page);
  });

  test('a kept entry that cannot be read back is reported, and the page starts with the others', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
    await waitForNotices(page, [kept]);
    await waitForKept(page);
    // An entry beside it that holds no file's bytes.
    await page.evaluate(async () => {
      const opening = indexedDB.open('orx-page', 1);
      const db = await new Promise((resolve, reject) => {
        opening.onsuccess = () => resolve(opening.result);
        opening.onerror = () => reject(opening.error);
      });
      const transaction = db.transaction('models', 'readwrite');
      transaction.objectStore('models').put('no bytes here', 'Lost.asc');
      await new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
      });
      db.close();
    });
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['MINE.ASC'] });
    const lost = (await notices(page)).filter((notice) => notice.caption === 'Not kept');
    assert.equal(lost.length, 1, JSON.stringify(await notices(page)));
    assert.match(lost[0].text, /^Lost\.asc could not be read back from this browser's storage \(.+\)\.$/);
    await page.selectOption('#model', 'MINE.ASC');
    await waitForNotices(page, [kept]);
    // Forget my models takes the entry that never joined the list too.
    await page.click('#forgetModels');
    await page.waitForFunction(() => [...document.querySelectorAll('#notices li b')]
      .some((caption) => caption.textContent === 'Removed'));
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] });
    assert.deepEqual((await notices(page)).filter((notice) => notice.caption === 'Not kept'), [],
      'nothing is left to report');
    await closePage(page);
  });

  test('Forget my models while a drop of many is being kept: none of them comes back', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const files = Array.from({ length: 12 }, (_, i) => ({ name: `part${i}.asc`, text: cubeText }));
    // Forget is clicked the moment the list shows the whole drop.
    await page.evaluate((last) => {
      const list = document.getElementById('model');
      const observer = new MutationObserver(() => {
        if ([...list.options].some((option) => option.value === last)) {
          observer.disconnect();
          document.getElementById('forgetModels').click();
        }
      });
      observer.observe(list, { childList: true, subtree: true });
    }, 'PART11.ASC');
    await dropFiles(page, files);
    await page.waitForFunction(() => [...document.querySelectorAll('#notices li b')].some((b) => b.textContent === 'Removed'));
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] });
    await waitForKept(page);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] }, 'none came back');
    await closePage(page);
  });

  test('a kept model named in the address is not asked of the server', async () => {
    const asked = [];
    const steps = readFileSync(join(projectRoot, 'models', 'steps.asc'));
    // The server would have a file of that name.
    const page = await openPage({ model: 'cube.asc', frames: 1 }, undefined, (context) =>
      context.route('**/models/*', (route) => {
        const name = decodeURIComponent(new URL(route.request().url()).pathname.split('/').pop());
        asked.push(name);
        return name === 'Mine.asc' ? route.fulfill({ body: steps }) : route.continue();
      }));
    await waitForPasses(page, 1);
    await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
    await waitForNotices(page, [kept]);
    assert.equal(new URL(page.url()).searchParams.get('model'), 'Mine.asc');
    await waitForKept(page);
    asked.length = 0;
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.ok(asked.includes('castle.asc'), `the route sees the page's requests: ${asked}`);
    assert.deepEqual(asked.filter((name) => name === 'Mine.asc'), [], 'no request names the kept model');
    assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['MINE.ASC'] });
    assert.equal((await panel(page)).selected, 'MINE.ASC');
    assert.deepEqual((await notices(page)).filter((notice) => notice.kind === 'loaded'), [kept]);
    await closePage(page);
  });

  // Storage the browser refuses, or that is full: a notice, and the page
  // works on with the model until it is closed.
  const failures = [
    { title: 'refused', script: () => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('no storage here', 'SecurityError'); } });
    }, note: 'Kept only until the page is closed: the browser refused its storage (no storage here).',
      says: 'MINE.ASC (1 KB) stays only until the page is closed: the browser refused its storage (no storage here).',
      link: null },
    { title: 'full', script: () => {
      IDBObjectStore.prototype.put = function put() { throw new DOMException('full', 'QuotaExceededError'); };
    }, note: 'Kept in this browser until you remove them.',
      says: 'MINE.ASC (1 KB) stays only until the page is closed: the browser\'s storage for this page is full.',
      link: 'Mine.asc' },
  ];
  for (const failure of failures) {
    test(`storage ${failure.title}: a notice, and the page works on`, async () => {
      const page = await openPage({ model: 'cube.asc', frames: 1 }, undefined,
        (context) => context.addInitScript(failure.script));
      await waitForPasses(page, 1);
      assert.equal(await page.textContent('#keptNote'), failure.note);
      await dropFiles(page, [{ name: 'Mine.asc', text: cubeText }]);
      await waitForNotices(page, [{ kind: 'page', caption: 'Not kept', text: failure.says }, kept]);
      await step(page);
      assert.ok(drawnColours((await canvasWords(page)).words, 0).size > 0, 'the model is drawn');
      assert.equal(new URL(page.url()).searchParams.get('model'), failure.link);
      if (failure.link === null) {
        assert.equal(await page.textContent('#shareNote'),
          'The link cannot carry MINE.ASC, which was opened from this computer: it opens with castle.asc instead.');
      }
      await waitForKept(page);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'] }, 'nothing was kept');
      await closePage(page);
    });
  }
});

describe('names never collide', () => {
  const duck = (folder, name) => ({ name, path: join(importModels, folder, name) });
  const bundledList = ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'];
  // Each case drops its sets of files in turn: the list after them, and the
  // notice that says a name was taken.
  const cases = [
    { title: 'two ducks', drops: [[duck('gltf', 'Duck.glb')], [duck('dae', 'duck.dae')]],
      yours: ['DUCK.ASC', 'DUCK-2.ASC'], shown: 'DUCK-2.ASC',
      says: 'duck.dae: the list has DUCK.ASC already, so this one is DUCK-2.ASC' },
    { title: 'a bundled name', drops: [[{ name: 'castle.asc', bytes: Buffer.from(cubeText) }]],
      yours: ['CASTLE-2.ASC'], shown: 'CASTLE-2.ASC',
      says: 'castle.asc: the list has CASTLE.ASC (a bundled model) already, so this one is CASTLE-2.ASC' },
    { title: 'one name twice in one drop, and a third time', drops: [
      [{ name: 'Mine.asc', bytes: Buffer.from(cubeText) }, { name: 'MINE.asc', bytes: Buffer.from(cubeText) }],
      [{ name: 'mine.ASC', bytes: Buffer.from(cubeText) }]],
    yours: ['MINE.ASC', 'MINE-2.ASC', 'MINE-3.ASC'], shown: 'MINE-3.ASC',
    says: 'mine.ASC: the list has MINE.ASC already, so this one is MINE-3.ASC' },
  ];
  for (const { title, drops, yours, shown, says } of cases) {
    test(`${title}: ${yours.join(', ')}`, async () => {
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      for (const files of drops) {
        const names = files.map((file) => file.name);
        await dropFiles(page, files);
        if (names.some((name) => /\.asc$/i.test(name))) {
          await page.waitForFunction((n) => document.querySelectorAll('#notices li[data-kind="loaded"]').length >= n, 1);
        } else {
          await importOutcome(page);
        }
      }
      assert.ok((await notices(page)).some((notice) => notice.caption === 'Renamed' && notice.text === says),
        JSON.stringify(await notices(page)));
      assert.deepEqual(await listGroups(page), { Bundled: bundledList, Yours: yours });
      assert.equal((await panel(page)).selected, shown);
      await closePage(page);
    });
  }

  test('a bundled model cannot be removed, forgotten or replaced', async () => {
    const page = await openPage({ model: 'castle.asc', frames: 1 });
    await waitForPasses(page, 1);
    const castle = await downloadBy(page, () => page.click('#downloadModel'));
    assert.equal(await page.isDisabled('#removeModel'), true, 'Remove is off for a bundled model');
    assert.equal(await page.isDisabled('#forgetModels'), true, 'nothing of the person\'s to forget');
    await dropFiles(page, [{ name: 'CASTLE.ASC', text: cubeText }]);
    await page.waitForFunction(() => document.getElementById('model').value === 'CASTLE-2.ASC');
    await page.selectOption('#model', 'CASTLE.ASC');
    await waitForNotices(page, [{ kind: 'loaded', caption: 'Loaded', text: 'CASTLE.ASC: 745 vertices, 842 faces' }]);
    assert.ok((await downloadBy(page, () => page.click('#downloadModel'))).bytes.equals(castle.bytes), 'the bundled bytes');
    // Asked directly, the effect's worker refuses too.
    assert.deepEqual(await page.evaluate(async () => {
      const { act } = await import('./page/instances.js');
      return (await act('removeModel', 'CASTLE.ASC')).removed;
    }), null);
    await page.click('#forgetModels');
    await page.waitForFunction(() => document.querySelector('#notices li b')?.textContent === 'Removed');
    assert.deepEqual(await listGroups(page), { Bundled: bundledList });
    assert.equal((await panel(page)).selected, 'CASTLE.ASC', 'the bundled model shown stays shown');
    await closePage(page);
  });
});

// The page fits to its picture as kwo-host import --fit WxH fits to the
// host's window.
describe('the fit to the picture', () => {
  const sizes = [[320, 200], [800, 600], [1920, 1080]];
  const tinyText = cubeText.replace(/([XYZ]): (-?)80\b/g, '$1: $20.008');
  for (const [width, height] of sizes) {
    test(`at ${width} × ${height}, Fit to the frame and an import are kwo-host import --fit ${width}x${height}'s`, async () => {
      const fit = ['--fit', `${width}x${height}`];
      const fitted = join(scratch, 'tiny-fitted.asc');
      execFileSync(kwoHost, ['import', scratchFile('tiny.asc', tinyText), '-o', fitted, ...fit], { stdio: 'ignore' });
      const house = hostImport(scratch, [{ name: 'house.obj', bytes: Buffer.from(objText) }], fit);
      assert.match(house.printed, new RegExp(`^fitted to a ${width}x${height} frame, scaled by `, 'm'));
      const page = await openPage({ model: 'cube.asc', width, height, frames: 1 });
      await waitForPasses(page, 1);
      await dropFiles(page, [{ name: 'tiny.asc', text: tinyText }]);
      await page.waitForFunction(() => document.getElementById('model').value === 'TINY.ASC');
      await page.click('#fitModel');
      await page.waitForFunction(() => document.getElementById('model').value === 'TINY-FITTED.ASC');
      const imported = (await notices(page)).find((notice) => notice.kind === 'imported');
      assert.match(imported.text, new RegExp(`^fitted to a ${width}x${height} frame, scaled by `, 'm'), 'the report says the size');
      assert.ok((await downloadBy(page, () => page.click('#downloadModel'))).bytes.equals(readFileSync(fitted)),
        'Fit to the frame writes kwo-host\'s bytes');
      await dropFiles(page, [{ name: 'house.obj', text: objText }]);
      assert.equal((await importOutcome(page)).find((notice) => notice.kind === 'imported').text,
        house.printed, 'the report is kwo-host\'s');
      assert.ok((await downloadBy(page, () => page.click('#downloadModel'))).bytes.equals(house.bytes),
        'the import writes kwo-host\'s bytes');
      await closePage(page);
    });
  }
});

describe('files taken at any moment', () => {
  // The page's script, and then the effect's WebAssembly, held back until
  // the test lets them go: a file chosen and one dropped before the script
  // runs, and one dropped while the module starts, all wait for the page.
  // Requests for `pattern` held until `release`: `came` once the first has.
  async function holdBack(context, pattern) {
    const gate = { open: false, waiting: [] };
    gate.came = new Promise((resolve) => {
      gate.arrived = resolve;
    });
    gate.release = () => {
      gate.open = true;
      gate.waiting.splice(0).forEach((go) => go());
    };
    await context.route(pattern, async (route) => {
      if (!gate.open) {
        gate.arrived();
        await new Promise((go) => gate.waiting.push(go));
      }
      await route.continue();
    });
    return gate;
  }

  // The page's script, and then the effect's worker, held back until the
  // test lets them go: a file chosen and one dropped before the script runs,
  // and one dropped while the effect starts, all wait for the page.
  test('chosen or dropped while the page starts, each is taken once it is ready', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const script = await holdBack(context, '**/page.js');
    const effect = await holdBack(context, '**/page_worker.js');
    const page = await startPage(context, `${served.url}?model=cube.asc&frames=1`);
    await script.came;
    await page.waitForSelector('#openModels', { state: 'attached' });
    await page.setInputFiles('#openModels', { name: 'Chosen.asc', mimeType: 'text/plain', buffer: Buffer.from(cubeText) });
    await dropFiles(page, [{ name: 'Early.asc', text: cubeText }]);
    script.release();
    await effect.came;
    await page.waitForFunction(() => window.orxPage !== undefined);
    await dropFiles(page, [{ name: 'Later.asc', text: cubeText }]);
    assert.equal(await page.evaluate(() => document.body.dataset.ready), undefined, 'the page was not ready');
    effect.release();
    await page.waitForFunction(() => document.getElementById('model').value === 'LATER.ASC', null, { timeout: 60000 });
    assert.deepEqual(await listGroups(page), {
      Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: ['CHOSEN.ASC', 'EARLY.ASC', 'LATER.ASC'],
    });
    await closePage(page);
  });

  // Drops and Fit to the frame that come while a broken OBJ imports, the
  // moment it is sent to the import's worker: its failure ends that worker,
  // and each still gets its own outcome in the history of reports.
  const brokenObj = { name: 'broken.obj', text: 'v 1 2\nf 1 2 3 4 5\n' };
  const house = { name: 'house.obj', text: objText };
  const houseReport = /^house\.obj: 1 mesh, 2 triangles; up axis y \(the habit of OBJ files\)$/m;
  const meanwhile = [
    { title: 'an OBJ dropped', later: [{ drop: [house] }], reports: [houseReport], yours: ['HOUSE.ASC'] },
    { title: 'an OBJ and an .asc dropped together', later: [{ drop: [house, { name: 'Mine.asc', text: cubeText }] }],
      reports: [houseReport], yours: ['HOUSE.ASC', 'MINE.ASC'] },
    { title: 'Fit to the frame', later: [{ click: 'fitModel' }],
      reports: [/^fitted to a 640x480 frame, scaled by /m], yours: ['CUBE-FITTED.ASC'] },
  ];
  for (const { title, later, reports, yours } of meanwhile) {
    test(`${title} while a broken OBJ imports: each file its own outcome`, async () => {
      const broken = hostImport(scratch, [{ name: brokenObj.name, bytes: Buffer.from(brokenObj.text) }]);
      assert.equal(broken.bytes, null, 'the broken OBJ does not import natively either');
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      const encoded = (files) => files.map(({ name, text }) => ({ name, base64: Buffer.from(text).toString('base64') }));
      await page.evaluate(({ first, then }) => {
        const drop = (files) => {
          const transfer = new DataTransfer();
          for (const { name, base64 } of files) {
            transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
          }
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        };
        const post = Worker.prototype.postMessage;
        Worker.prototype.postMessage = function postMessage(message, ...rest) {
          post.call(this, message, ...rest);
          if (message?.op === 'import') {
            Worker.prototype.postMessage = post;
            then.forEach((action) => (action.drop ? drop(action.drop) : document.getElementById(action.click).click()));
          }
        };
        drop(first);
      }, { first: encoded([brokenObj]), then: later.map((action) => (action.drop ? { drop: encoded(action.drop) } : action)) });
      await page.waitForFunction((n) => document.getElementById('reportCount').textContent === String(n),
        reports.length + 1, { timeout: 60000 }).catch(() => {});
      const history = await page.$$eval('#reportList li', (items) => items.map((item) => ({
        caption: item.querySelector('b').textContent, text: item.querySelector('span').textContent })));
      assert.deepEqual(history[0], { caption: 'Not imported', text: broken.message }, JSON.stringify(history));
      assert.equal(history.length, reports.length + 1, JSON.stringify(history));
      reports.forEach((report, i) => {
        assert.equal(history[i + 1].caption, 'Imported', JSON.stringify(history));
        assert.match(history[i + 1].text, report);
      });
      assert.deepEqual(await listGroups(page), { Bundled: ['CASTLE.ASC', 'CUBE.ASC', 'STEPS.ASC'], Yours: yours });
      assert.deepEqual((await notices(page)).filter((notice) => notice.caption === 'Not opened'), []);
      await closePage(page);
    });
  }
});

describe('the details', () => {
  test('Pause is one toggle with one name, pressed while paused', async () => {
    const page = await openPage({ model: 'cube.asc' });
    const pause = page.getByRole('button', { name: 'Pause', exact: true });
    assert.equal(await pause.getAttribute('aria-pressed'), 'false');
    await pause.click();
    await page.waitForFunction(() => document.body.dataset.running === 'false');
    assert.deepEqual([await pause.getAttribute('aria-pressed'), await pause.textContent()], ['true', 'Pause']);
    await pause.click();
    await page.waitForFunction(() => document.body.dataset.running === 'true');
    assert.equal(await pause.getAttribute('aria-pressed'), 'false');
    await closePage(page);
  });

  test('a three-digit colour is taken as CSS takes it, in the field and the address', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1, color: '0f8', background: '#123' });
    await waitForPasses(page, 1);
    assert.deepEqual((await notices(page)).map((notice) => notice.kind), ['loaded'], 'no parameter refused');
    assert.equal(await page.inputValue('#colorText'), '#00ff88');
    assert.equal(await page.inputValue('#backgroundText'), '#112233');
    await page.fill('#colorText', 'f80');
    await page.press('#colorText', 'Enter');
    await page.waitForFunction(() => new URL(location.href).searchParams.get('color') === 'ff8800');
    await closePage(page);
  });

  const refusedFaces = ['-3', '0', '2.5', '5000000'];
  test(`a simplify value of ${refusedFaces.join(', ')} is refused with a notice, and the import keeps every face`, async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    for (const faces of refusedFaces) {
      await page.fill('#simplifyFaces', faces);
      await page.press('#simplifyFaces', 'Enter');
      await waitForNotices(page, [{ kind: 'page', caption: 'Simplify', text: `${faces}: not a number of faces; ` +
        'give a whole number from 1 to 4,000,000, or leave the field empty to keep every face' }]);
      assert.equal(await page.inputValue('#simplifyFaces'), '', 'the field is emptied');
    }
    // Typed and not confirmed, the value is refused at the import itself.
    await page.fill('#simplifyFaces', '-3');
    await dropFiles(page, [{ name: 'house.obj', text: objText }]);
    await waitForNotices(page, [{ kind: 'page', caption: 'Simplify', text: '-3: not a number of faces; ' +
      'give a whole number from 1 to 4,000,000, or leave the field empty to keep every face' }]);
    assert.equal((await panel(page)).selected, 'CUBE.ASC', 'nothing was imported');
    await closePage(page);
  });

  test('the picture\'s name and its notice say the same frame while it runs', async () => {
    const page = await openPage({ model: 'castle.asc' });
    await page.waitForFunction(() => Number(document.body.dataset.passes) >= 5);
    for (let i = 0; i < 3; ++i) {
      const png = await downloadBy(page, () => page.click('#savePicture'));
      const frame = /^castle-(\d+)\.png$/.exec(png.name)?.[1];
      assert.ok(frame, png.name);
      await page.waitForFunction(() => document.querySelector('#notices li span') !== null);
      assert.match((await notices(page))[0].text, new RegExp(`^castle-${frame}\\.png: the picture after frame ${frame}, `));
    }
    await closePage(page);
  });

  // The import's messages end with the reader's words in brackets; a
  // report's lines after its first are its detail.
  test('an import\'s message shows its plain sentence first, the reader\'s words after it as detail', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const sentence = 'cannot import Box.gltf: it needs Box0.bin, which is not beside it; open Box.gltf together with Box0.bin';
    const cases = [
      { kind: 'import', text: `${sentence} (assimp cannot read it: "GLTF: could not open (a) file")`,
        parts: [`${sentence} `, '(assimp cannot read it: "GLTF: could not open (a) file")'] },
      { kind: 'imported', text: 'house.obj: 1 mesh\nwrote house.asc: 1 mesh', parts: ['house.obj: 1 mesh', '\nwrote house.asc: 1 mesh'] },
      { kind: 'loaded', text: 'EMPTY.ASC: nothing to draw (no mesh)', parts: ['EMPTY.ASC: nothing to draw (no mesh)'] },
      { kind: 'import', text: 'cannot import a.obj: it stops at line 3)', parts: ['cannot import a.obj: it stops at line 3)'] },
    ];
    for (const { kind, text, parts } of cases) {
      const shown = await page.evaluate(async ({ kind, text }) => {
        const { addNotice } = await import('./page/notices.js');
        addNotice(kind, 'Caption', text);
        const span = document.querySelector('#notices li span');
        return { whole: span.textContent, parts: [...span.childNodes].map((node) => node.textContent) };
      }, { kind, text });
      assert.deepEqual(shown, { whole: text, parts }, text);
    }
    await closePage(page);
  });

  test('every import\'s report is kept in a folded history, more than the notices hold', async () => {
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    const files = Array.from({ length: 9 }, (_, i) => ({ name: `part${i}.obj`, text: objText }));
    await dropFiles(page, [...files, { name: 'broken.obj', text: 'v 1 2\nf 1 2 3 4 5\n' }]);
    await page.waitForFunction(() => document.getElementById('reportCount').textContent === '10', null,
      { timeout: 120000 });
    assert.equal(await page.$eval('#reports', (details) => details.open), false, 'folded');
    const reports = await page.$$eval('#reportList li', (items) => items.map((item) => ({
      caption: item.querySelector('b').textContent, text: item.querySelector('span').textContent })));
    assert.deepEqual(reports.slice(0, 9).map((report) => report.text.split('\n')[0]),
      files.map((file) => `${file.name}: 1 mesh, 2 triangles; up axis y (the habit of OBJ files)`), 'the first one\'s too');
    assert.equal(reports[9].caption, 'Not imported');
    assert.ok((await notices(page)).length <= 8, 'the notices hold fewer');
    await closePage(page);
  });

  test('axe-core finds no violation: at the start, after an import with About and the history open, ' +
    'and on a phone', async () => {
    const axe = join(projectRoot, 'web', 'node_modules', 'axe-core', 'axe.min.js');
    const check = async (page, state) => {
      await page.addScriptTag({ path: axe });
      const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
      assert.deepEqual(violations, [], state);
    };
    const page = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await check(page, 'at the start');
    await dropFiles(page, [{ name: 'house.obj', text: objText }, { name: 'broken.obj', text: 'v 1\nf 1 2 3\n' }]);
    await page.waitForFunction(() => document.getElementById('reportCount').textContent === '2', null, { timeout: 60000 });
    await page.click('#about summary');
    await page.click('#reports summary');
    await page.click('#readerOutput summary');
    await check(page, 'after an import, About, the history and the reader\'s lines open');
    await closePage(page);
    const phone = await openServedPage(browser, served.url, { model: 'cube.asc', frames: 1 }, { width: 390, height: 844 },
      async () => {}, { hasTouch: true, isMobile: true });
    await waitForPasses(phone, 1);
    await check(phone, 'on a phone');
    await closePage(phone);
  });
});

// The release's one-file page opened from the disk as a double click opens
// it: a file:// address, no server. It must load nothing beside itself, draw
// what kwo-host draws and import a dropped model to the bytes kwo-host
// import writes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  canvasWords,
  downloadBy,
  dropFiles,
  hostFrame,
  hostGif,
  hostImport,
  importOutcome,
  kwoHost,
  launchBrowser,
  pageFolder,
  projectRoot,
  waitForKept,
  waitForPasses,
} from './browser.mjs';

// ORX_ONE_FILE_PAGE names another copy (the one in a release archive).
const pageFile = process.env.ORX_ONE_FILE_PAGE ?? join(pageFolder, 'one-file', '3d-orx.html');

let browser;
let scratch;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'orx-one-file-'));
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const readWords = (file) => {
  const bytes = readFileSync(file);
  return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};

// Opens the page with `query`; every address it asked for is kept.
async function openPage(query) {
  const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  const asked = [];
  page.on('request', (request) => asked.push(request.url()));
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await page.goto(pathToFileURL(pageFile).href + '?' + new URLSearchParams(query));
  return { page, asked, problems };
}

// Only the page itself comes from the disk (again after a reload); its
// workers are Blobs.
function assertOnlyItself(asked) {
  const outside = asked.filter((url) => !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual([...new Set(outside.map((url) => url.split('?')[0]))], [pathToFileURL(pageFile).href]);
}

describe('the one-file page from the disk', () => {
  const views = [
    { model: 'castle.asc', width: 640, height: 480, frames: 20, color: '00ff00', background: '000000' },
    { model: 'steps.asc', width: 320, height: 200, frames: 45, color: 'ff8000', background: '101020' },
  ];
  for (const view of views) {
    test(`${view.model} after ${view.frames} passes at ${view.width}x${view.height} is kwo-host's frame`, async () => {
      const { page, asked, problems } = await openPage({ ...view, paused: 1 });
      await waitForPasses(page, view.frames);
      const expected = readWords(
        hostFrame(join(scratch, 'host.raw'), { ...view, model: join(projectRoot, 'models', view.model) }));
      const shown = await canvasWords(page);
      assert.equal(shown.width * shown.height, expected.length);
      const at = shown.words.findIndex((word, i) => word !== expected[i]);
      assert.equal(at, -1, at < 0 ? '' : `first difference at ${at}: page ${shown.words[at]?.toString(16)}, ` +
        `kwo-host ${expected[at]?.toString(16)}`);
      assert.ok(shown.words.some((word) => word === parseInt(view.color, 16)), 'the model is drawn');
      assertOnlyItself(asked);
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }

  test('makes one turn as a GIF, the file kwo-host render makes', async () => {
    const view = { model: 'steps.asc', width: 320, height: 200, color: 'ff8000', background: '101020' };
    const host = join(scratch, 'host.gif');
    hostGif(host, { ...view, model: join(projectRoot, 'models', view.model) });
    const { page, asked, problems } = await openPage({ ...view, frames: 1 });
    await waitForPasses(page, 1);
    const gif = await downloadBy(page, () => page.click('#saveTurn'));
    assert.equal(gif.name, 'steps.gif');
    assert.ok(gif.bytes.equals(readFileSync(host)), 'the same bytes as kwo-host render --frames 360');
    assertOnlyItself(asked);
    assert.deepEqual(problems, []);
    await page.context().close();
  });

  // Chromium gives a file:// page IndexedDB too: a dropped model is back
  // after a reload.
  test('keeps a dropped model across a reload', async () => {
    const { page, asked, problems } = await openPage({ model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    assert.equal(await page.textContent('#keptNote'), 'Kept in this browser until you remove them.');
    const cube = readFileSync(join(projectRoot, 'models', 'cube.asc'));
    await dropFiles(page, [{ name: 'Mine.asc', bytes: cube }]);
    await page.waitForFunction(() => document.getElementById('model').value === 'MINE.ASC');
    await waitForKept(page);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.equal(await page.$eval('#model', (select) => select.value), 'MINE.ASC', 'shown again, from its address');
    assert.ok((await downloadBy(page, () => page.click('#downloadModel'))).bytes.equals(cube), 'the same bytes');
    assertOnlyItself(asked);
    assert.deepEqual(problems, []);
    await page.context().close();
  });

  test('shows the version kwo-host reports', async () => {
    const reported = execFileSync(kwoHost, ['--version'], { encoding: 'utf8' }).trim();
    const version = reported.replace(/^kwo-host /, '');
    assert.match(version, /^\d+\.\d+\.\d+$/);
    const { page } = await openPage({ frames: 1, paused: 1 });
    assert.equal(await page.textContent('#version'), `3d.orx version ${version}`);
    await page.context().close();
  });
});

describe('the one-file page imports from the disk', () => {
  const sharedModels = join(projectRoot, '..', 'shared', 'import-models');
  const models = [
    { title: 'an OBJ', files: [join(projectRoot, 'tests', 'import', 'fixtures', 'house.obj')] },
    {
      title: 'a glTF with its .bin as two files',
      files: [join(sharedModels, 'gltf', 'Box', 'Box.gltf'), join(sharedModels, 'gltf', 'Box', 'Box0.bin')],
    },
  ];
  for (const model of models) {
    test(`${model.title} comes out as kwo-host import's .asc`, async () => {
      const files = model.files.map((path) => ({ name: basename(path), path }));
      const linux = hostImport(scratch, files);
      assert.ok(linux.bytes, `kwo-host imported ${files[0].name}: ${linux.message}`);
      const { page, asked, problems } = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await dropFiles(page, files);
      const outcome = await importOutcome(page);
      assert.equal(outcome.find((notice) => notice.kind === 'imported')?.text, linux.printed,
        JSON.stringify(outcome));
      const file = await downloadBy(page, () => page.click('#downloadModel'));
      assert.equal(file.name.toUpperCase(), basename(linux.file).toUpperCase());
      assert.ok(file.bytes.equals(linux.bytes), `${files[0].name}: the downloaded file is kwo-host's, byte for byte`);
      assertOnlyItself(asked);
      assert.deepEqual(problems, []);
      await page.context().close();
    });
  }
});

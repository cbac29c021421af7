// Names the host can open, on the page in headless Chromium: the page takes
// the host's code page as Windows' usual one, 1252, as kwo-host does on
// Linux. An opened .asc file whose name the host could not open gets a
// notice (kwo-host check's warning) and loads all the same; the list shows
// names upper-cased as that code page does; a model imported under a name
// the host could not open joins the list, and downloads, under the name
// kwo-host import gives it, with kwo-host's note and its bytes.
//
//   node --test web/tests/host_names.test.mjs   (after bash tools/web.sh --build and
//                                                the linux-release build of kwo-host)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  closePage,
  downloadBy,
  importOutcome,
  kwoHost,
  launchBrowser,
  notices,
  openServedPage,
  projectRoot,
  servePage,
  waitForPasses,
} from './browser.mjs';

const house = join(projectRoot, 'tests', 'import', 'fixtures', 'house.obj');
const cube = readFileSync(join(projectRoot, 'models', 'cube.asc'));

let browser;
let served;
let scratch;

before(async () => {
  assert.ok(existsSync(kwoHost), `${kwoHost} is built (linux-release)`);
  scratch = mkdtempSync(join(tmpdir(), 'orx-names-test-'));
  served = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  rmSync(scratch, { recursive: true, force: true });
});

// What kwo-host says of a name, run on Linux in a folder of its own: check's
// warning for an .asc file of that name, or import's file and note for a model.
function kwoHostOn(name, command) {
  const folder = mkdtempSync(join(scratch, 'linux-'));
  copyFileSync(command === 'check' ? join(projectRoot, 'models', 'cube.asc') : house, join(folder, name));
  const run = spawnSync(kwoHost, [command, name], { cwd: folder, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const said = run.stderr.split('\n').filter((line) => line !== '').map((line) => line.replace(/^kwo-host: (warning|note): /, ''));
  const written = readdirSync(folder).filter((entry) => entry !== name);
  return { said, written, bytes: written.length === 1 ? readFileSync(join(folder, written[0])) : null };
}

async function waitForLoad(page) {
  await page.waitForFunction(() => [...document.querySelectorAll('#notices li')]
    .some((item) => ['loaded', 'reader'].includes(item.dataset.kind)), null, { timeout: 30000 });
}

describe('names the host can open', () => {
  // Each name, as the list shows it, and whether the host could open it.
  const opened = [
    { title: 'ASCII', name: 'house.asc', listed: 'HOUSE.ASC', opens: true },
    { title: 'é under 1252', name: 'théière.asc', listed: 'THÉIÈRE.ASC', opens: true },
    { title: 'Cyrillic under 1252', name: 'Чайник.asc', listed: 'Чайник.ASC', opens: false },
    { title: 'CJK beside ASCII', name: '模型 2.asc', listed: '模型 2.ASC', opens: false },
    { title: 'only non-ASCII', name: '模型.asc', listed: '模型.ASC', opens: false },
  ];
  for (const file of opened) {
    test(`an opened .asc file, ${file.title}: ${file.opens ? 'no notice' : 'kwo-host check\'s warning'}`, async () => {
      const page = await openServedPage(browser, served.url, { model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await page.setInputFiles('#openModels', { name: file.name, mimeType: 'text/plain', buffer: cube });
      await waitForLoad(page);
      const expected = [{ kind: 'loaded', caption: 'Loaded', text: `${file.listed}: 8 vertices, 12 faces` }];
      const { said } = kwoHostOn(file.name, 'check');
      assert.equal(said.length, file.opens ? 0 : 1, said.join('\n'));
      if (!file.opens) {
        expected.unshift({ kind: 'page', caption: 'Name', text: said[0] });
      }
      await page.waitForFunction((count) => document.querySelectorAll('#notices li').length >= count,
        expected.length, { timeout: 30000 });
      assert.deepEqual(await notices(page), expected);
      assert.equal(await page.$eval('#model', (select) => select.value), file.listed, 'listed and picked');
      await closePage(page);
    });
  }

  test('a settings block that names théière.asc in lower case restores THÉIÈRE.ASC', async () => {
    const page = await openServedPage(browser, served.url, { model: 'cube.asc', frames: 1 });
    await waitForPasses(page, 1);
    await page.setInputFiles('#openModels', { name: 'théière.asc', mimeType: 'text/plain', buffer: cube });
    await waitForLoad(page);
    const block = Buffer.from([1, 0, 0, 0, 0xff, 0xff, 0xff, 0, ...Buffer.from('théière.asc')]);
    await page.setInputFiles('#loadSettings', { name: 'stored.blk', mimeType: 'application/octet-stream', buffer: block });
    await page.waitForFunction(() => [...document.querySelectorAll('#notices li')]
      .some((item) => item.dataset.kind === 'saved'), null, { timeout: 30000 });
    const shown = await notices(page);
    assert.deepEqual(shown.filter((notice) => notice.kind === 'saved'),
      [{ kind: 'saved', caption: 'Restored', text: 'stored.blk: on, colour #ffffff, model THÉIÈRE.ASC' }]);
    assert.equal(await page.$eval('#model', (select) => select.value), 'THÉIÈRE.ASC', 'the list shows its model');
    await closePage(page);
  });

  const imported = [
    { title: 'ASCII', name: 'house.obj', written: 'house.asc' },
    { title: 'é under 1252', name: 'théière.obj', written: 'théière.asc' },
    { title: 'Cyrillic under 1252', name: 'Чайник.obj', written: 'Chainik.asc' },
    { title: 'CJK beside ASCII', name: '模型 2.obj', written: '_ 2.asc' },
    { title: 'only non-ASCII', name: '模型.obj', written: 'model.asc' },
  ];
  for (const model of imported) {
    test(`an imported model, ${model.title}: joins as ${model.written}, kwo-host import's file and note`, async () => {
      const linux = kwoHostOn(model.name, 'import');
      assert.deepEqual(linux.written, [model.written]);
      const page = await openServedPage(browser, served.url, { model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await page.setInputFiles('#openModels', { name: model.name, mimeType: 'text/plain', buffer: readFileSync(house) });
      const shown = await importOutcome(page);
      const renamed = shown.filter((notice) => notice.caption === 'Renamed').map((notice) => notice.text);
      assert.deepEqual(renamed, linux.said, 'the note kwo-host import gives');
      assert.ok(shown.some((notice) => notice.kind === 'imported' && notice.text.includes(`wrote ${model.written}: `)),
        JSON.stringify(shown));
      const file = await downloadBy(page, () => page.click('#downloadModel'));
      assert.equal(file.name, model.written);
      assert.deepEqual(file.bytes, linux.bytes, 'the bytes kwo-host import writes');
      await closePage(page);
    });
  }
});

// The page's model import in headless Chromium against the Linux kwo-host
// import: every shared import model and fixture dropped onto the page (with
// the .bin or .mtl beside it) gives the same .asc file, byte for byte, with
// and without simplifying, and the same report; the picture of an imported
// model is kwo-host's; broken files of every format give kwo-host's message
// while the effect keeps turning; running out of the import's memory is a
// message too, and the next import works.
//
//   node --test web/tests/import.test.mjs   (after bash tools/web.sh --build and
//                                            the linux-release build of kwo-host)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasWords,
  closePage,
  downloadBy,
  dropFiles,
  firstDifference,
  hostFrame,
  hostImport,
  importOutcome,
  kwoHost,
  launchBrowser,
  notices,
  openServedPage,
  passes,
  projectRoot,
  readWords,
  servePage,
  step,
  waitForPasses,
} from './browser.mjs';

const importModels = join(projectRoot, '..', 'shared', 'import-models');
const fixtures = join(projectRoot, 'tests', 'import', 'fixtures');
const kCompanions = ['.bin', '.mtl'];

let browser;
let served;
let scratch;

before(async () => {
  assert.ok(existsSync(kwoHost), `${kwoHost} is built (linux-release)`);
  assert.ok(existsSync(importModels), `${importModels} holds the shared import models`);
  scratch = mkdtempSync(join(tmpdir(), 'orx-import-test-'));
  served = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  served?.server.close();
  rmSync(scratch, { recursive: true, force: true });
});

const openPage = (query, viewport) => openServedPage(browser, served.url, query, viewport);

function modelFiles(folder) {
  const found = [];
  for (const entry of readdirSync(folder).sort()) {
    const path = join(folder, entry);
    if (statSync(path).isDirectory()) {
      found.push(...modelFiles(path));
    } else if (!kCompanions.includes(extname(entry).toLowerCase()) && extname(entry) !== '.md') {
      found.push(path);
    }
  }
  return found;
}

// A model and the companions of its folder, as a user drops them together.
function filesOf(model) {
  const folder = dirname(model);
  const companions = readdirSync(folder)
    .filter((entry) => kCompanions.includes(extname(entry).toLowerCase()))
    .map((entry) => join(folder, entry));
  return [model, ...companions].map((path) => ({ name: basename(path), path }));
}

async function setImportOptions(page, { up = '', faces = '' }) {
  await page.selectOption('#upAxis', up);
  await page.fill('#simplifyFaces', String(faces));
}

// kwo-host import of the files in a folder of its own under the scratch folder.
function linuxImport(files, args = []) {
  return hostImport(scratch, files, args);
}

describe('every model imports to the bytes kwo-host writes', () => {
  const models = [...modelFiles(importModels), ...modelFiles(fixtures)];
  const runs = [
    { title: 'as it is', options: {}, args: [] },
    { title: 'simplified to 500 faces', options: { faces: 500 }, args: ['--faces', '500'] },
    { title: 'with Z up', options: { up: 'z' }, args: ['--up', 'z'] },
  ];
  for (const run of runs) {
    test(run.title, async () => {
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await setImportOptions(page, run.options);
      // A name the page's list has already, in any letter case, is given a
      // number: Duck.asc after duck.asc is Duck-2.asc.
      const listed = new Set();
      const pageName = (file) => {
        const stem = file.replace(/\.asc$/, '');
        let n = 1;
        while (listed.has(`${n === 1 ? stem : `${stem}-${n}`}.asc`.toUpperCase())) {
          n += 1;
        }
        const free = `${n === 1 ? stem : `${stem}-${n}`}.asc`;
        listed.add(free.toUpperCase());
        return free;
      };
      for (const model of models) {
        const name = basename(model);
        const linux = linuxImport(filesOf(model), run.args);
        await dropFiles(page, filesOf(model));
        const outcome = await importOutcome(page);
        if (linux.bytes === null) {
          assert.deepEqual(outcome, [{ kind: 'import', caption: 'Not imported', text: linux.message }], name);
          continue;
        }
        const written = pageName(basename(linux.file));
        const imported = outcome.find((notice) => notice.kind === 'imported');
        assert.equal(imported?.text, linux.printed.replace(`wrote ${basename(linux.file)}:`, `wrote ${written}:`),
          `${name}: the report is kwo-host's`);
        const file = await downloadBy(page, () => page.click('#downloadModel'));
        assert.equal(file.name, written, name);
        assert.ok(file.bytes.equals(linux.bytes), `${name}: the downloaded file is kwo-host's, byte for byte`);
      }
      await closePage(page);
    });
  }
});

describe('an imported model turns as in kwo-host', () => {
  const shown = [join(importModels, 'gltf', 'Duck.glb'), join(importModels, 'obj', 'teapot.obj')];
  for (const model of shown) {
    test(basename(model), async () => {
      const page = await openPage({ model: 'cube.asc', frames: 1 });
      await waitForPasses(page, 1);
      await dropFiles(page, filesOf(model));
      await importOutcome(page);
      for (let i = 0; i < 5; ++i) {
        await step(page);
      }
      const raw = hostFrame(join(scratch, 'host.raw'), {
        model: linuxImport(filesOf(model)).file, width: 640, height: 480, frames: 5, color: '00ff00', background: '000000',
      });
      assert.equal(firstDifference((await canvasWords(page)).words, readWords(raw)), -1);
      await closePage(page);
    });
  }
});

// Broken files of every format the page imports: kwo-host's message, and
// the effect turns on meanwhile and after.
describe('a broken file gives the import\'s message while the effect turns', () => {
  const cut = (path, keep) => readFileSync(path).subarray(0, keep);
  const broken = [
    { name: 'broken.obj', bytes: Buffer.from('v 1 2\nf 1 2 3 4 5\nvt x\n') },
    { name: 'broken.stl', bytes: cut(join(importModels, 'stl', 'Spider_binary.stl'), 300) },
    { name: 'broken.ply', bytes: cut(join(importModels, 'ply', 'bun_zipper.ply'), 400) },
    { name: 'broken.gltf', bytes: cut(join(importModels, 'gltf', 'Box', 'Box.gltf'), 200) },
    { name: 'broken.glb', bytes: cut(join(importModels, 'gltf', 'Duck.glb'), 1000) },
    { name: 'broken.dae', bytes: cut(join(importModels, 'dae', 'duck.dae'), 2000) },
    { name: 'broken.3ds', bytes: cut(join(importModels, '3ds', 'jeep1.3ds'), 500) },
    { name: 'broken.fbx', bytes: Buffer.from('Kaydara FBX Binary  \0\x1a\0junk') },
    { name: 'broken.off', bytes: Buffer.from('OFF\n8 6 0\n1 2 3\n') },
  ];
  test('each in turn', async () => {
    const page = await openPage({ model: 'cube.asc' });
    for (const file of broken) {
      const linux = linuxImport([file]);
      assert.equal(linux.bytes, null, `${file.name} does not import natively either`);
      const before = await passes(page);
      await dropFiles(page, [{ name: file.name, bytes: file.bytes }]);
      assert.deepEqual(await importOutcome(page), [{ kind: 'import', caption: 'Not imported', text: linux.message }]);
      await page.waitForFunction((n) => Number(document.body.dataset.passes) > n + 10, before, { timeout: 30000 });
      assert.equal((await page.$eval('#model', (select) => select.value)), 'CUBE.ASC', 'the cube is still shown');
    }
    await closePage(page);
  });
});

// A model's companions come only from the files dropped with it: names out
// of the worker's folder are refused with kwo-host's message (the worker's
// file system has /dev and /tmp of its own), and a missing companion, a
// damaged GLB and a cut OBJ say what happened and what to do first.
describe('refused companions and failures say what to do', () => {
  const gltfNaming = (uri) => Buffer.from(JSON.stringify({
    asset: { version: '2.0' },
    buffers: [{ uri, byteLength: 36 }],
    bufferViews: [{ buffer: 0, byteLength: 36 }],
    accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 0] }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    nodes: [{ mesh: 0 }],
    scenes: [{ nodes: [0] }],
    scene: 0,
  }));
  const objNaming = (name) => Buffer.from(`mtllib ${name}\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n`);
  // Bytes that are no model, the same in every run.
  const noise = Buffer.alloc(3000);
  for (let i = 0, x = 12345; i < noise.length; ++i) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    noise[i] = x >>> 24;
  }
  const teapot = readFileSync(join(importModels, 'obj', 'teapot.obj'));
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const refused = (name, reason) =>
    new RegExp(`^cannot import \\S+: it names ${escaped(name)}(?: \\([^)]*\\))?, ${reason}; copy the file beside the model$`);
  const outside = "outside the model's folder";
  const cases = [
    ['up.gltf', gltfNaming('../box.bin'), refused('../box.bin', outside)],
    ['passwd.gltf', gltfNaming('/etc/passwd'), refused('/etc/passwd', 'an absolute path')],
    ['random.gltf', gltfNaming('/dev/urandom'), refused('/dev/urandom', 'an absolute path')],
    ['encoded.gltf', gltfNaming('%2e%2e/%2e%2e/etc/passwd'), refused('%2e%2e/%2e%2e/etc/passwd', outside)],
    ['web.gltf', gltfNaming('http://example.invalid/box.bin'), refused('http://example.invalid/box.bin', 'a URL, not a file beside the model')],
    ['share.gltf', gltfNaming('\\\\host\\share\\box.bin'), refused('\\\\host\\share\\box.bin', 'a network or device path')],
    ['device.gltf', gltfNaming('NUL'), refused('NUL', 'a device name')],
    ['up.obj', objNaming('../../etc/passwd'), refused('../../etc/passwd', outside)],
  ].map(([file, bytes, expected]) => ({ file, bytes, expected })).concat([
    {
      file: 'Box.gltf', bytes: readFileSync(join(importModels, 'gltf', 'Box', 'Box.gltf')),
      expected: /^cannot import Box\.gltf: it needs Box0\.bin, which is not beside it; open Box\.gltf together with Box0\.bin \(assimp cannot read it: ".*Box0\.bin.*"\)$/,
    },
    {
      file: 'damaged.glb', bytes: noise,
      expected: /^cannot import damaged\.glb: this file is not a GLB file: it may be damaged or have the wrong extension \(assimp cannot read it: ".+"\)$/,
    },
    {
      file: 'cut.obj', bytes: teapot.subarray(0, 150000),
      expected: /^cannot import cut\.obj: this OBJ file is damaged or cut short: what assimp read from it does not hold together \(assimp cannot read it: "Validation failed: .+"\)$/,
    },
  ]);
  test('each in turn: kwo-host\'s sentence, in the page', async () => {
    const page = await openPage({ model: 'cube.asc' });
    for (const { file, bytes, expected } of cases) {
      const linux = linuxImport([{ name: file, bytes }]);
      assert.equal(linux.bytes, null, `${file} does not import natively either`);
      assert.match(linux.message, expected, file);
      await dropFiles(page, [{ name: file, bytes }]);
      assert.deepEqual(await importOutcome(page), [{ kind: 'import', caption: 'Not imported', text: linux.message }], file);
    }
    await closePage(page);
  });
});

describe('large models', () => {
  test('the progress bar goes through the import\'s stages while the effect turns', async () => {
    const page = await openPage({ model: 'cube.asc' });
    const model = join(scratch, 'progress.ply');
    execFileSync('python3', [join(projectRoot, 'tests', 'import', 'make_fixtures.py'), 'torus', model, '300']);
    await page.evaluate(() => {
      window.seen = [];
      new MutationObserver(() => {
        const text = document.getElementById('progressText').textContent;
        if (!document.getElementById('progress').hidden && window.seen.at(-1) !== text) {
          window.seen.push(text);
        }
      }).observe(document.getElementById('progress'), { subtree: true, childList: true, characterData: true, attributes: true });
    });
    const before = await passes(page);
    await dropFiles(page, [{ name: 'progress.ply', path: model }]);
    const outcome = await importOutcome(page);
    assert.ok(outcome.some((notice) => notice.kind === 'imported'), JSON.stringify(outcome));
    assert.ok((await passes(page)) > before, 'the effect turned meanwhile');
    assert.equal(await page.$eval('#progress', (element) => element.hidden), true, 'the bar goes when it is done');
    const seen = await page.evaluate(() => window.seen);
    // The import's stages, then the effect's load of the file it wrote.
    const stages = [...new Set(seen.map((text) => /^Importing progress\.ply: (\w+), \d+ %$/.exec(text)?.[1] ??
      (text.startsWith('Loading PROGRESS.ASC: ') ? 'loading' : text)))];
    assert.deepEqual(stages, ['converting', 'writing', 'loading'], seen.join('\n'));
    assert.ok(seen.includes('Importing progress.ply: writing, 100 %'), seen.join('\n'));
    await closePage(page);
  });
});

describe('the import\'s memory', () => {
  test('a model larger than the import may hold fails with a message, and the next import works', async () => {
    const page = await openPage({ model: 'cube.asc', importMemory: 64 });
    const large = join(scratch, 'large.ply');
    execFileSync('python3', [join(projectRoot, 'tests', 'import', 'make_fixtures.py'), 'torus', large, '700']);
    const before = await passes(page);
    await dropFiles(page, [{ name: 'large.ply', path: large }]);
    const [failed] = await importOutcome(page);
    assert.equal(failed.kind, 'import');
    assert.match(failed.text, /^cannot import large\.ply: .*memory.* \(the page's import may use up to 64 MiB\)$/);
    assert.ok((await passes(page)) > before, 'the effect turned meanwhile');
    const box = join(importModels, 'gltf', 'Box', 'Box.gltf');
    await dropFiles(page, filesOf(box));
    const outcome = await importOutcome(page);
    assert.equal(outcome.find((notice) => notice.kind === 'imported')?.text, linuxImport(filesOf(box)).printed);
    await closePage(page);
  });
});

// Makes the built page one HTML file that works opened from the disk: the
// style, the page's module graph bundled into one script, and its three
// workers, each bundled with its module's JavaScript and WebAssembly, and the
// bundled models all inside it. esbuild (web/package-lock.json) bundles the
// same modules the served page loads one by one; three of them, the page's
// edges to the files beside it, are put in place of their served versions:
//   workers.js      starts each worker from a Blob URL of the script the page
//                   carries: a page opened from a file:// address may load no
//                   script beside it, and Chromium starts no module worker
//                   from a Blob URL there, so each worker is one classic script
//   orx.js          (and import.js) hands its factory the WebAssembly bytes
//                   the worker carries, so that none is fetched
//   model_files.js  gives the bundled models from the worker's own copy
// The import's worker (with --import, for a build that has the model import)
// needs no file but its own. The same files make the same bytes.
//   node tools/one_file_page.mjs PAGE_FOLDER OUT.html [--import]
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const esbuild = createRequire(new URL('../web/package.json', import.meta.url))('esbuild');

const [folderArgument, out, ...flags] = process.argv.slice(2);
const withImport = flags.length === 1 && flags[0] === '--import';
if (!folderArgument || !out || flags.length !== Number(withImport)) {
  console.error('usage: node tools/one_file_page.mjs PAGE_FOLDER OUT.html [--import]');
  process.exit(2);
}
const folder = resolve(folderArgument);
const text = (name) => readFileSync(join(folder, name), 'utf8');

// Each of the page's own edits must find its text exactly once: a page that
// changed shape stops the build here instead of making a file that fails in
// the browser.
function replaceOnce(source, from, to, where) {
  const at = source.indexOf(from);
  if (at < 0 || source.indexOf(from, at + 1) >= 0) {
    throw new Error(`one_file_page.mjs: expected "${from}" once in ${where}`);
  }
  return source.slice(0, at) + to + source.slice(at + from.length);
}

// Inline script text ends at the first "</script" and "<!--" changes how
// the rest is read: neither may appear in what goes inside.
function inlineScript(source, where) {
  if (/<\/script|<!--/i.test(source)) {
    throw new Error(`one_file_page.mjs: ${where} holds text an inline script cannot`);
  }
  return source;
}

// A plugin that puts generated modules in the place of the served ones, by
// the exact names the page's modules import them with; `used` gets each
// name replaced.
function replacing(modules, used) {
  return {
    name: 'one-file-page',
    setup(build) {
      const names = Object.keys(modules).map((name) => name.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'));
      build.onResolve({ filter: new RegExp(`^\\./(${names.join('|')})$`) }, ({ path }) => {
        used.add(path.slice(2));
        return { path: path.slice(2), namespace: 'one-file-page' };
      });
      build.onLoad({ filter: /.*/, namespace: 'one-file-page' }, ({ path }) => ({
        contents: modules[path],
        resolveDir: folder,
        loader: 'js',
      }));
    },
  };
}

// The module's factory, handed the bytes the worker carries (esbuild's binary
// loader: base64 inside the script).
function carriedFactory(moduleFile, wasm) {
  return `import createFromFile from ${JSON.stringify(join(folder, moduleFile))};
import wasmBinary from ${JSON.stringify(join(folder, wasm))};
export default (options) => createFromFile({ ...options, wasmBinary });
`;
}

// The bundled models, in the order of their list; no other file of the
// page's models/ folder is carried. The page's worker asks for a model by
// name only when its folder has none of that name, after every bundled one
// is written there: such a name is never one of these.
function carriedModels() {
  const names = JSON.parse(text('models/index.json'));
  const imports = names.map((name, i) => `import model${i} from ${JSON.stringify(join(folder, 'models', name))};`);
  return `${imports.join('\n')}
const models = [${names.map((name, i) => `{ name: ${JSON.stringify(name)}, bytes: model${i} }`).join(', ')}];
export async function bundledModels() {
  return models.map(({ name, bytes }) => ({ name, bytes: bytes.slice() }));
}
export async function pageModel() {
  return null;
}
`;
}

// A warning, or a module meant to be replaced that nothing imports any
// more, stops the build: the page would fail in the browser instead.
async function bundle(entry, options, modules) {
  const used = new Set();
  const result = await esbuild.build({
    bundle: true,
    write: false,
    absWorkingDir: folder,
    logLevel: 'warning',
    loader: { '.wasm': 'binary', '.asc': 'binary' },
    entryPoints: [join(folder, entry)],
    plugins: [replacing(modules, used)],
    ...options,
  });
  const unused = Object.keys(modules).filter((name) => !used.has(name));
  if (result.warnings.length > 0 || unused.length > 0) {
    throw new Error(`one_file_page.mjs: ${entry} ` +
      (unused.length > 0 ? `imports no ${unused.join(', ')}` : 'bundles with warnings (above)'));
  }
  return result.outputFiles[0].text;
}

// A worker as one classic script. Its module's JavaScript asks for
// import.meta.url, which a classic script has not; it only makes file names
// from it, never fetched, since the bytes come in.
function workerScript(workerFile, modules) {
  const define = { 'import.meta.url': JSON.stringify(`file:///${workerFile}`) };
  return bundle(workerFile, { format: 'iife', define }, modules);
}

const scripts = {
  'page_worker.js': await workerScript('page_worker.js', {
    'orx.js': carriedFactory('orx.js', 'orx.wasm'),
    'model_files.js': carriedModels(),
  }),
  // The GIF's worker runs the effect's module too, with the same bytes.
  'gif_worker.js': await workerScript('gif_worker.js', { 'orx.js': carriedFactory('orx.js', 'orx.wasm') }),
  // Without the import, the page would start import_worker.js beside it,
  // which a file:// page may not: a worker that fails, saying why, stands in,
  // and the effect starts as ever.
  'import_worker.js': withImport
    ? await workerScript('import_worker.js', { 'import.js': carriedFactory('import.js', 'import.wasm') })
    : "throw new Error('this page was built without the model import');\n",
};

// Each worker starts from a Blob URL of its script, made once.
const startingWorkers = `const scripts = ${JSON.stringify(scripts)};
const urls = new Map();
export function startWorker(file) {
  if (!urls.has(file)) {
    urls.set(file, URL.createObjectURL(new Blob([scripts[file]], { type: 'text/javascript' })));
  }
  return new Worker(urls.get(file));
}
`;

const pageScript = await bundle('page.js', { format: 'esm' }, { 'workers.js': startingWorkers });

let html = text('index.html');
html = replaceOnce(
  html,
  '<link rel="stylesheet" href="style.css">',
  `<style>\n${inlineScript(text('style.css'), 'style.css')}</style>`,
  'index.html',
);
html = replaceOnce(
  html,
  '<script type="module" src="page.js"></script>',
  `<script type="module">\n${inlineScript(pageScript, 'the page\'s script')}</script>`,
  'index.html',
);
writeFileSync(out, html);

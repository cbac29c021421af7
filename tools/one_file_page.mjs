// Makes the built page one HTML file that works opened from the disk: the
// style, the page script, its three workers with their modules' JavaScript and
// WebAssembly, and the bundled models all inside it. A page opened from a
// file:// address may load no script, worker or model file beside it, and
// Chromium starts no module worker from a Blob URL there: each worker becomes
// one classic script (its module's JavaScript, then the worker's own script
// without its import), starts from a Blob URL made of its own text and is
// handed its WebAssembly bytes. The effect's worker answers the page's
// models/ requests from what it carries; the import's worker (with --import,
// for a build that has the model import) needs no file but its own.
//   node tools/one_file_page.mjs PAGE_FOLDER OUT.html [--import]
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, out, ...flags] = process.argv.slice(2);
const withImport = flags.length === 1 && flags[0] === '--import';
if (!folder || !out || flags.length !== Number(withImport)) {
  console.error('usage: node tools/one_file_page.mjs PAGE_FOLDER OUT.html [--import]');
  process.exit(2);
}
const text = (name) => readFileSync(join(folder, name), 'utf8');
const base64 = (name) => readFileSync(join(folder, name)).toString('base64');

// Each edit must find its text exactly once: a page that changed shape stops
// the build here instead of making a file that fails in the browser.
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

// A worker's script, classic: `prelude` (which defines bundledBytes), the
// module's JavaScript as a plain function, that function handed its
// WebAssembly bytes, then the worker without its import line.
function classicWorker({ prelude, moduleFile, factory, wasm, workerFile }) {
  let moduleScript = text(moduleFile);
  moduleScript = replaceOnce(moduleScript, `var ${factory} =`, `var ${factory}FromFile =`, moduleFile);
  moduleScript = replaceOnce(moduleScript, `export default ${factory};`, '', moduleFile);
  // A classic script has no import.meta, and a Blob URL is no base for the
  // module's own file names; those are never fetched, since the bytes come in.
  if (!moduleScript.includes('import.meta.url')) {
    throw new Error(`one_file_page.mjs: expected import.meta.url in ${moduleFile}`);
  }
  moduleScript = moduleScript.replaceAll('import.meta.url', `"file:///${workerFile}"`);
  const handBytes = `
const ${factory} = (options) =>
  ${factory}FromFile({ ...options, wasmBinary: bundledBytes('${wasm}') });
`;
  const worker = replaceOnce(
    text(workerFile),
    `import ${factory} from './${moduleFile}';`,
    '',
    workerFile,
  );
  return prelude + moduleScript + handBytes + worker;
}

const decoder = "Uint8Array.from(atob(bundledFiles[name]), (c) => c.charCodeAt(0))";

// A worker's prelude that carries one WebAssembly file and nothing else.
const carrying = (wasm, what) => `// ${what}, carried in this worker.
const bundledFiles = { '${wasm}': '${base64(wasm)}' };
const bundledBytes = (name) => ${decoder};
`;

const models = JSON.parse(text('models/index.json'));
const files = { 'orx.wasm': base64('orx.wasm'), 'models/index.json': base64('models/index.json') };
for (const name of models) {
  files['models/' + encodeURIComponent(name)] = base64(join('models', name));
}
const effectWorker = classicWorker({
  prelude: `// The files this worker would fetch beside the page, carried in it.
const bundledFiles = ${JSON.stringify(files)};
const bundledBytes = (name) => ${decoder};
const fetchOutside = globalThis.fetch.bind(globalThis);
globalThis.fetch = async (url, init) => {
  const name = String(url);
  if (Object.hasOwn(bundledFiles, name)) {
    return new Response(bundledBytes(name));
  }
  return name.startsWith('models/') ? new Response(null, { status: 404 }) : fetchOutside(url, init);
};
`,
  moduleFile: 'orx.js',
  factory: 'createOrxModule',
  wasm: 'orx.wasm',
  workerFile: 'page_worker.js',
});

// Without the import, the page would start import_worker.js beside it, which
// a file:// page may not (the page would stop at the throw): a worker that
// fails, saying why, stands in, and the effect starts as ever.
const importWorker = withImport
  ? classicWorker({
      prelude: carrying('import.wasm', "The import's WebAssembly"),
      moduleFile: 'import.js',
      factory: 'createImportModule',
      wasm: 'import.wasm',
      workerFile: 'import_worker.js',
    })
  : "throw new Error('this page was built without the model import');\n";

// The GIF's worker runs the effect's module too, with the same bytes.
const gifWorker = classicWorker({
  prelude: carrying('orx.wasm', "The effect's WebAssembly"),
  moduleFile: 'orx.js',
  factory: 'createOrxModule',
  wasm: 'orx.wasm',
  workerFile: 'gif_worker.js',
});

// Each worker's text sits in a script element the browser does not run; the
// page makes a Blob URL of it once and starts its worker from that.
const workers = [
  { id: 'page-worker', script: effectWorker, url: 'pageWorkerUrl', file: 'page_worker.js' },
  { id: 'import-worker', script: importWorker, url: 'importWorkerUrl', file: 'import_worker.js' },
  { id: 'gif-worker', script: gifWorker, url: 'gifWorkerUrl', file: 'gif_worker.js' },
];

let pageScript = text('page.js');
for (const { id, url, file } of workers) {
  pageScript =
    `const ${url} = URL.createObjectURL(\n` +
    `  new Blob([document.getElementById('${id}').textContent], { type: 'text/javascript' }));\n` +
    replaceOnce(pageScript, `new Worker('${file}', { type: 'module' })`, `new Worker(${url})`, 'page.js');
}

let page = text('index.html');
page = replaceOnce(
  page,
  '<link rel="stylesheet" href="style.css">',
  `<style>\n${inlineScript(text('style.css'), 'style.css')}</style>`,
  'index.html',
);
page = replaceOnce(
  page,
  '<script type="module" src="page.js"></script>',
  workers
    .map(({ id, script }) => `<script type="text/plain" id="${id}">\n${inlineScript(script, id)}</script>\n`)
    .join('') + `<script type="module">\n${inlineScript(pageScript, 'page.js')}</script>`,
  'index.html',
);
writeFileSync(out, page);

// Makes the built page one HTML file that works opened from the disk: the
// style, the page script, the worker with the module's JavaScript, its
// WebAssembly and the bundled models all inside it. A page opened from a
// file:// address may load no script, worker or model file beside it, and
// Chromium starts no module worker from a Blob URL there: the worker becomes
// one classic script (the module's JavaScript, then page_worker.js without
// its import), starts from a Blob URL made of its own text, is handed the
// WebAssembly bytes, and answers the page's models/ requests from what it
// carries.
//   node tools/one_file_page.mjs PAGE_FOLDER OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node tools/one_file_page.mjs PAGE_FOLDER OUT.html');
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

const models = JSON.parse(text('models/index.json'));
const files = { 'orx.wasm': base64('orx.wasm'), 'models/index.json': base64('models/index.json') };
for (const name of models) {
  files['models/' + encodeURIComponent(name)] = base64(join('models', name));
}

const prelude = `// The files this worker would fetch beside the page, carried in it.
const bundledFiles = ${JSON.stringify(files)};
const bundledBytes = (name) => Uint8Array.from(atob(bundledFiles[name]), (c) => c.charCodeAt(0));
const fetchOutside = globalThis.fetch.bind(globalThis);
globalThis.fetch = async (url, init) => {
  const name = String(url);
  if (Object.hasOwn(bundledFiles, name)) {
    return new Response(bundledBytes(name));
  }
  return name.startsWith('models/') ? new Response(null, { status: 404 }) : fetchOutside(url, init);
};
`;
let moduleScript = text('orx.js');
moduleScript = replaceOnce(moduleScript, 'var createOrxModule =', 'var createOrxModuleFromFile =', 'orx.js');
moduleScript = replaceOnce(moduleScript, 'export default createOrxModule;', '', 'orx.js');
// A classic script has no import.meta, and a Blob URL is no base for the
// module's own file names; those are never fetched, since the bytes come in.
if (!moduleScript.includes('import.meta.url')) {
  throw new Error('one_file_page.mjs: expected import.meta.url in orx.js');
}
moduleScript = moduleScript.replaceAll('import.meta.url', '"file:///page-worker.js"');
const handBytes = `
const createOrxModule = (options) =>
  createOrxModuleFromFile({ ...options, wasmBinary: bundledBytes('orx.wasm') });
`;
const worker = replaceOnce(text('page_worker.js'), "import createOrxModule from './orx.js';", '', 'page_worker.js');
const workerScript = prelude + moduleScript + handBytes + worker;

const workerStart = `const pageWorkerUrl = URL.createObjectURL(
  new Blob([document.getElementById('page-worker').textContent], { type: 'text/javascript' }));
`;
const pageScript =
  workerStart +
  replaceOnce(
    text('page.js'),
    "new Worker('page_worker.js', { type: 'module' })",
    'new Worker(pageWorkerUrl)',
    'page.js',
  );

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
  `<script type="text/plain" id="page-worker">\n${inlineScript(workerScript, 'the worker')}</script>\n` +
    `<script type="module">\n${inlineScript(pageScript, 'page.js')}</script>`,
  'index.html',
);
writeFileSync(out, page);

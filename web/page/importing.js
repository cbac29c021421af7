// The model import runs in a worker of its own (import_worker.js), so the
// effect keeps turning meanwhile and a failure there leaves it alone. After
// a failure, or an import that left its instance large, the worker is ended
// and the next import starts a fresh one. Which files the page opens, which
// it imports and which it refuses, the import's extension rule says
// (fileKinds).
import { $ } from './dom.js';
import { addNotice, keepReport, showImportProgress } from './notices.js';
import { grouped, parseWhole } from './text.js';
import { startWorker } from './workers.js';

export const kImportMemoryMiB = [64, 2048];
// The faces the import may simplify to (its --faces).
export const kSimplifyFaces = [1, 4000000];
const kKeptImportMemory = 256 * 1024 * 1024;

const importer = {
  worker: null,
  ready: null,
  waiting: new Map(),
  nextCall: 0,
  memoryMiB: kImportMemoryMiB[1],
  extensions: [],
};
// The import worker's time for each import, from its files to the result.
const importTimes = [];

function importCall(op, args, transfer = []) {
  const id = importer.nextCall++;
  importer.worker.postMessage({ id, op, args }, transfer);
  return new Promise((done, fail) => importer.waiting.set(id, { done, fail }));
}

function endImporter(why) {
  importer.worker?.terminate();
  importer.worker = null;
  importer.ready = null;
  for (const { fail } of importer.waiting.values()) {
    fail(new Error(why));
  }
  importer.waiting.clear();
}

// The memory the import's instance may grow to, from the address.
export function setImportMemory(mebibytes) {
  importer.memoryMiB = mebibytes;
}

export function importMemory() {
  return importer.memoryMiB;
}

export function startImporter() {
  if (importer.ready === null) {
    importer.worker = startWorker('import_worker.js');
    importer.worker.onmessage = ({ data }) => {
      if (data.progress) {
        showImportProgress(data.progress);
        return;
      }
      const { done, fail } = importer.waiting.get(data.id);
      importer.waiting.delete(data.id);
      if (data.error) {
        fail(new Error(data.error));
      } else {
        done(data.result);
      }
    };
    // A worker that cannot even start (its script or instance) says so here.
    importer.worker.onerror = (event) => {
      event.preventDefault();
      endImporter(`the import's worker failed: ${event.message || 'it could not start'}`);
    };
    importer.ready = importCall('start', { memoryMiB: importer.memoryMiB }).then((started) => {
      importer.extensions = started.extensions;
      return started;
    });
  }
  return importer.ready;
}

// The import's jobs (fileKinds, runImport), one after another: each starts
// once the one before has settled, so no call is waiting on a worker that a
// failed import ends.
let lastJob = Promise.resolve();

function inTurn(job) {
  const run = lastJob.then(job);
  lastJob = run.catch(() => null);
  return run;
}

// What the page does with each of these files, by the import's extension
// rule: 'asc' (open it), 'import' or '' (neither); null when the import did
// not start. The answer waits for an import under way.
export function fileKinds(names) {
  return inTurn(async () => {
    try {
      await startImporter();
      return await importCall('kinds', names);
    } catch {
      return null;
    }
  });
}

// "the page takes .asc model files, and imports .3ds, .dae, ...".
export function formatsTaken() {
  const imported = importer.extensions.length > 0 ? importer.extensions.join(', ') : 'none (the import did not start)';
  return `the page takes .asc model files, and imports ${imported}`;
}

// The faces to simplify to as the field has them: a number, null for every
// face, or undefined for what is none (0, -3, 2.5).
function simplifyFaces() {
  const text = $('simplifyFaces').value.trim();
  if (text === '') {
    return null;
  }
  const faces = parseWhole(text);
  const [low, high] = kSimplifyFaces;
  return faces !== null && faces >= low && faces <= high ? faces : undefined;
}

// A simplify value that is no number of faces is refused, and the field
// emptied: true when the field holds one that is.
export function checkSimplifyFaces() {
  if (simplifyFaces() !== undefined) {
    return true;
  }
  const [low, high] = kSimplifyFaces;
  addNotice('page', 'Simplify', `${$('simplifyFaces').value}: not a number of faces; give a whole number ` +
    `from ${grouped(low)} to ${grouped(high)}, or leave the field empty to keep every face`);
  $('simplifyFaces').value = '';
  return false;
}

// The import's choices from the address: { up, faces }.
export function setImportChoices({ up, faces }) {
  $('upAxis').value = up;
  $('simplifyFaces').value = faces === null ? '' : String(faces);
}

// The import's choices as the address writes them: the up axis ('' for the
// format's guess) and the faces (null for all of them).
export function importChoices() {
  return { up: $('upAxis').value, faces: simplifyFaces() ?? null };
}

// The import's options on the page: the up axis, the faces to simplify to
// (0 for all of them) and the frame to fit to, the picture's size now; null,
// with a notice, while the simplify field holds no number of faces.
export function importOptions({ width, height }) {
  if (!checkSimplifyFaces()) {
    return null;
  }
  return { up: $('upAxis').value, faces: simplifyFaces() ?? 0, width, height };
}

// One model's files through the import, after the jobs before it: its .asc
// bytes and report, or the import's message.
export function runImport(files, main, options) {
  return inTurn(async () => {
    try {
      await startImporter();
      const result = await importCall('import', { files, main, ...options });
      if (result.error !== undefined || result.memoryBytes > kKeptImportMemory) {
        endImporter('ended');
      }
      if (result.error !== undefined && result.memory) {
        return { error: `${result.error} (the page's import may use up to ${importer.memoryMiB} MiB)` };
      }
      return result;
    } catch (error) {
      endImporter('ended');
      return { error: `cannot import ${main}: the import stopped (${error.message})` };
    }
  });
}

// An import's report, as kwo-host import prints it: a notice, and kept in
// the history of reports.
export function importNotice(result) {
  const wrote = `wrote ${result.name}: ${result.written}`;
  const report = [...result.lines, wrote].join('\n');
  addNotice('imported', 'Imported', report);
  keepReport('imported', 'Imported', report);
}

export function failedImport(caption, message) {
  addNotice('import', caption, message);
  keepReport('import', caption, message);
}

// A model imported from the user's files (not a model fitted): its time.
export function recordImportTime(ms) {
  importTimes.push(ms);
}

export function importedTimes() {
  return [...importTimes];
}

// The model import runs in a worker of its own (import_worker.js), so the
// effect keeps turning meanwhile and a failure there leaves it alone. After
// a failure, or an import that left its instance large, the worker is ended
// and the next import starts a fresh one. Which files the page opens, which
// it imports and which it refuses, the import's extension rule says
// (fileKinds).
import { $ } from './dom.js';
import { addNotice, showImportProgress } from './notices.js';
import { parseWhole } from './text.js';
import { startWorker } from './workers.js';

export const kImportMemoryMiB = [64, 2048];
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

// What the page does with each of these files, by the import's extension
// rule: 'asc' (open it), 'import' or '' (neither); null when the import did
// not start. The answer waits for an import under way.
export async function fileKinds(names) {
  try {
    await startImporter();
    return await importCall('kinds', names);
  } catch {
    return null;
  }
}

// "the page takes .asc model files, and imports .3ds, .dae, ...".
export function formatsTaken() {
  const imported = importer.extensions.length > 0 ? importer.extensions.join(', ') : 'none (the import did not start)';
  return `the page takes .asc model files, and imports ${imported}`;
}

// The import's options on the page: the up axis ('' for the format's
// guess), the faces to simplify to (0 for all of them) and the frame to fit
// to, the picture's size now.
export function importOptions({ width, height }) {
  const faces = parseWhole($('simplifyFaces').value);
  return { up: $('upAxis').value, faces: faces ?? 0, width, height };
}

// One model's files through the import: its .asc bytes and report, or the
// import's message.
export async function runImport(files, main, options) {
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
}

export function importNotice(result) {
  const wrote = `wrote ${result.name}: ${result.written}`;
  addNotice('imported', 'Imported', [...result.lines, wrote].join('\n'));
}

// A model imported from the user's files (not a model fitted): its time.
export function recordImportTime(ms) {
  importTimes.push(ms);
}

export function importedTimes() {
  return [...importTimes];
}

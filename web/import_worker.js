// The page's import worker: the model import (import.wasm, the same steps as
// kwo-host import) in a WebAssembly instance of its own, apart from the
// effect's worker, so the effect keeps turning while a model is imported and
// nothing that goes wrong here can stop it. The page sends the files of one
// model (the model and what it names: a glTF's .bin, an OBJ's .mtl); they are
// written into one folder of this instance's file system, the model is
// imported there, and the page gets back the .asc file's bytes and the
// import's report. The page ends this worker after a failure and starts
// another, so every import begins in a whole instance.
import createImportModule from './import.js';

const kPage = 65536;
// The instance's memory: 16 MiB at first, growing to the limit the page asks
// for (at most the 2 GiB it is built for).
const kFirstPages = (16 * 1024 * 1024) / kPage;
const kMostMiB = 2048;
const kFolder = '/import';

let module = null;
let memory = null;

function clearFolder() {
  for (const entry of module.FS.readdir(kFolder)) {
    if (entry !== '.' && entry !== '..') {
      module.FS.unlink(`${kFolder}/${entry}`);
    }
  }
}

// Progress whenever a stage begins or its whole per cent changes.
function progressPoster(name) {
  let last = null;
  return (stage, done, total) => {
    const percent = total > 0 ? Math.floor((100 * Math.min(done, total)) / total) : 0;
    const key = `${stage} ${percent}`;
    if (key !== last) {
      last = key;
      postMessage({ progress: { name, stage, percent } });
    }
  };
}

const operations = {
  async start({ memoryMiB }) {
    const limit = Math.min(Math.max(memoryMiB, 32), kMostMiB);
    memory = new WebAssembly.Memory({ initial: kFirstPages, maximum: (limit * 1024 * 1024) / kPage });
    module = await createImportModule({
      wasmMemory: memory,
      // The import's steps count what they would hold against it.
      importMemoryBytes: limit * 1024 * 1024,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
    });
    module.FS.mkdir(kFolder);
    module.FS.chdir(kFolder);
    return { extensions: module.extensions(), memoryMiB: limit };
  },

  // files: [{ name, bytes }], `main` the one to import; `up` '' (guessed),
  // 'x', 'y' or 'z'; `faces` 0 for all of them; fitted to a frame of
  // `width` x `height`, the page's picture.
  import({ files, main, up, faces, width, height }) {
    const start = performance.now();
    clearFolder();
    for (const { name, bytes } of files) {
      module.FS.writeFile(`${kFolder}/${name}`, bytes);
    }
    // The name kwo-host import gives it: one the host can open.
    const { name: output, note } = module.outputName(main);
    // The model's own name may be the output's: it goes under a name no
    // model file has.
    const written = `${output}.out`;
    const result = module.importFile(main, written, up, faces, width, height, progressPoster(main));
    if (result.error === undefined) {
      result.name = output;
      result.nameNote = note;
      result.bytes = module.FS.readFile(`${kFolder}/${written}`);
    }
    clearFolder();
    result.ms = performance.now() - start;
    result.memoryBytes = memory.buffer.byteLength;
    return result;
  },

  // What the page does with each of these files, by the import's extension
  // rule: 'asc', 'import' or '' (neither).
  kinds(names) {
    return names.map((name) => module.fileKind(name));
  },
};

// A trap or an abort leaves the instance unusable: the page ends this worker
// when the reply is an error.
onmessage = async ({ data }) => {
  try {
    const result = await operations[data.op](data.args);
    postMessage({ id: data.id, result }, result?.bytes ? [result.bytes.buffer] : []);
  } catch (error) {
    postMessage({ id: data.id, error: String(error?.message ?? error) });
  }
};

// The host's side of the page, in a worker of its own: the module (linked
// into orx.wasm, named as the file 3d.orx of the in-memory model folder
// /models/), its one effect instance driven through the six slots of its
// table, and the instance's configuration panel on the Win32 stand-in. The
// page's script sends what the user does, one message at a time, and gets
// back what the panel then shows; a frame pass sends back the picture. A
// large model is read and loaded here, so the page stays responsive.
import createOrxModule from './orx.js';

const kModelFolder = '/models/';
// The panel lists names shorter than the stand-in's MAX_PATH.
const kLongestName = 259;
// Files this large report their progress, every kProgressStep bytes.
const kProgressFrom = 10 * 1024 * 1024;
const kProgressStep = 1024 * 1024;

let module;
let host;
let printed = [];
// Loads so far: a pass tells which model it turned.
let loads = 0;
// Folder names of the files opened from the user's computer.
const opened = new Set();
// The file being read or loaded, with its progress.
let watched = null;

// The stand-in upper-cases names byte by byte, ASCII letters only.
function upperCase(name) {
  return name.replace(/[a-z]+/g, (letters) => letters.toUpperCase());
}

function folderFiles() {
  return module.FS.readdir(kModelFolder).filter((entry) => entry !== '.' && entry !== '..');
}

// The folder's file that a list entry (or any spelling of a name) stands for.
function folderFile(name) {
  const wanted = upperCase(name);
  return folderFiles().find((entry) => upperCase(entry) === wanted) ?? null;
}

function fileSize(name) {
  const file = name === '' ? null : folderFile(name);
  return file === null ? 0 : module.FS.stat(kModelFolder + file).size;
}

function report(stage) {
  postMessage({ progress: { name: watched.name, stage, done: watched.done, total: watched.total } });
}

function watch(name, total) {
  watched = total >= kProgressFrom ? { name, total, done: 0, reported: 0 } : null;
}

function advance(stage, bytes) {
  if (watched !== null) {
    watched.done += bytes;
    if (watched.done - watched.reported >= kProgressStep || watched.done >= watched.total) {
      watched.reported = watched.done;
      report(stage);
    }
  }
}

// The model reader reads its file through the file system's read; counting
// what it has read tells how far a load has come.
function watchModelReads() {
  const read = module.FS.read;
  module.FS.read = (...args) => {
    const count = read(...args);
    advance('loading', count);
    return count;
  };
}

function view() {
  const files = new Map(folderFiles().map((entry) => [upperCase(entry), entry]));
  const models = host.modelList().map((name) => {
    const file = files.get(name) ?? null;
    return { name, file, opened: opened.has(file) };
  });
  return {
    enabled: host.effectEnabled(),
    models,
    selected: host.selectedModel(),
    loads,
    color: host.swatchColor(),
    width: host.width(),
    height: host.height(),
  };
}

// A call into the module that may load a model: what the reader printed
// meanwhile, and the list entry shown after it.
function load(call) {
  printed = [];
  loads += 1;
  call();
  const models = host.modelList();
  const selected = host.selectedModel();
  const name = selected < 0 ? null : models[selected];
  const lines = printed;
  return { name, lines, stop: lines.some(isFailure) ? readerStop(name) : null };
}

// The reader's last line when it gives up on a file.
function isFailure(line) {
  return line.endsWith('Exitting...');
}

// Where the reader stopped in the file, read once more as kwo-host check
// reads it (its lines printed again are not the load's).
function readerStop(name) {
  const file = folderFile(name);
  if (file === null) {
    return null;
  }
  const kept = printed;
  printed = [];
  try {
    return module.readerStop(kModelFolder + file);
  } finally {
    printed = kept;
  }
}

// A name already in the folder in another letter case is the same file, as
// on Windows: it is written over under its own name.
function writeModel(name, bytes) {
  const stored = folderFile(name) ?? name;
  module.FS.writeFile(kModelFolder + stored, bytes);
  return stored;
}

async function fetchBytes(url) {
  const response = await fetch(url);
  return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
}

async function readFile(file) {
  const bytes = new Uint8Array(file.size);
  const reader = file.stream().getReader();
  let at = 0;
  watch(upperCase(file.name), file.size);
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      break;
    }
    if (at + value.length > bytes.length) {
      throw new Error('the file grew while it was read');
    }
    bytes.set(value, at);
    at += value.length;
    advance('reading', value.length);
  }
  return bytes.subarray(0, at);
}

function refusal(file) {
  const length = new TextEncoder().encode(file.name).length;
  if (!/\.asc$/i.test(file.name)) {
    return 'not an .ASC model file';
  }
  if (length > kLongestName) {
    return `its name is ${length} characters long; the model list holds names of up to ${kLongestName}`;
  }
  return null;
}

// The first model that loads of those chosen from the list; progress for a large one.
function chooseEntry(index) {
  const name = host.modelList()[index] ?? '';
  watch(name, fileSize(name));
  try {
    return load(() => host.chooseModel(index));
  } finally {
    watched = null;
  }
}

const operations = {
  async start({ model }) {
    module = await createOrxModule({
      print: (line) => printed.push(line),
      printErr: (line) => console.warn(line),
    });
    watchModelReads();
    module.FS.mkdir(kModelFolder);
    const response = await fetch('models/index.json');
    const bundled = response.ok ? await response.json() : [];
    for (const name of bundled) {
      const bytes = await fetchBytes('models/' + encodeURIComponent(name));
      if (bytes !== null) {
        writeModel(name, bytes);
      }
    }
    // A model of the page's models/ folder that is not bundled comes when named.
    if (model !== null && folderFile(model) === null && /^[^/\\]+$/.test(model)) {
      const bytes = await fetchBytes('models/' + encodeURIComponent(model));
      if (bytes !== null) {
        writeModel(model, bytes);
      }
    }
    host = module.PageHost.start();
    if (!host.ok()) {
      return { ok: false };
    }
    return {
      ok: true,
      identifier: host.identifier(),
      description: host.description(),
      enableLabel: host.enableLabel(),
    };
  },

  // A block the page makes itself goes in as it is; one from a file is
  // checked first, and a faulty one changes nothing.
  loadSettings({ bytes, check }) {
    const fault = check ? host.settingsBlockFault(bytes) : '';
    if (fault !== '') {
      return { fault };
    }
    const name = new TextDecoder().decode(bytes.subarray(8)).replace(/\0$/, '');
    watch(upperCase(name), fileSize(name));
    try {
      const loaded = load(() => host.loadSettings(bytes));
      return { load: name === '' ? null : loaded };
    } finally {
      watched = null;
    }
  },

  saveSettings() {
    return host.saveSettings();
  },

  setEnabled(on) {
    host.setEffectEnabled(on);
  },

  chooseColor(rgb) {
    host.chooseColor(rgb);
  },

  chooseModel(index) {
    return { load: chooseEntry(index) };
  },

  resize({ width, height }) {
    host.resize(width, height);
  },

  // Opened or dropped files join the model folder; the first of them is
  // picked in the panel's list, so the effect loads it.
  async addFiles(files) {
    const added = [];
    const refused = [];
    for (const file of files) {
      const why = refusal(file);
      if (why !== null) {
        refused.push({ name: file.name, why });
        continue;
      }
      try {
        const stored = writeModel(file.name, await readFile(file));
        opened.add(stored);
        added.push(stored);
      } catch (error) {
        refused.push({ name: file.name, why: `cannot be read: ${error.message}` });
      } finally {
        watched = null;
      }
    }
    if (added.length === 0) {
      return { refused, load: null };
    }
    host.reopenPanel();
    return { refused, load: chooseEntry(host.modelList().indexOf(upperCase(added[0]))) };
  },

  // An imported model joins the folder as an opened file and is shown.
  addModel({ name, bytes }) {
    const stored = writeModel(name, bytes);
    opened.add(stored);
    host.reopenPanel();
    return { load: chooseEntry(host.modelList().indexOf(upperCase(stored))) };
  },

  // An opened file leaves the folder and its bytes go; when it was the model
  // shown, the first of the list takes its place, so its scene goes too.
  removeModel(name) {
    const file = folderFile(name);
    if (file === null || !opened.has(file)) {
      return { removed: null };
    }
    const models = host.modelList();
    const wasShown = models[host.selectedModel()] === upperCase(file);
    const bytes = fileSize(file);
    module.FS.unlink(kModelFolder + file);
    opened.delete(file);
    host.reopenPanel();
    return { removed: file, bytes, load: wasShown && host.modelList().length > 0 ? chooseEntry(0) : null };
  },

  modelFile(name) {
    const file = folderFile(name);
    return file === null ? null : { name: file, bytes: module.FS.readFile(kModelFolder + file) };
  },

  // A pass that the partner instance draws: this one turns its model as that
  // pass turns it, without a framebuffer, and sends nothing back.
  turn() {
    host.turnWithoutPicture();
  },

  // One frame pass; the picture comes back in `buffer` when it is the right size.
  pass({ background, buffer }) {
    const start = performance.now();
    const turned = host.effectEnabled();
    const ms = host.runPass(background);
    const picture = host.pictureView();
    const out = buffer !== null && buffer.byteLength === picture.length ? new Uint8Array(buffer) : new Uint8Array(picture.length);
    out.set(picture);
    const taskMs = performance.now() - start;
    return { ms, taskMs, loads, turned, width: host.width(), height: host.height(), buffer: out.buffer };
  },
};

// One message at a time, in the order they came, loads and passes alike. A
// message without an id wants no reply, unless it fails.
let queue = Promise.resolve();
onmessage = ({ data }) => {
  queue = queue.then(async () => {
    try {
      const result = await operations[data.op](data.args);
      if (data.id === undefined) {
        return;
      }
      const reply = { id: data.id, result };
      if (host?.ok() && data.op !== 'pass') {
        reply.view = view();
        reply.boxes = host.takeMessageBoxes();
      }
      postMessage(reply, data.op === 'pass' ? [result.buffer] : []);
    } catch (error) {
      postMessage({ id: data.id, error: String(error?.stack ?? error) });
    }
  });
};

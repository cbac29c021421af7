// The host's side of the page, in a worker of its own: the module (linked
// into orx.wasm, named as the file 3d.orx of the in-memory model folder
// /models/), its one effect instance driven through the six slots of its
// table, and the instance's configuration panel on the Win32 stand-in. The
// page's script sends what the user does, one message at a time, and gets
// back what the panel then shows; a frame pass sends back the picture. A
// large model is read and loaded here, so the page stays responsive. The
// names, the settings block's layout and the panel's list are the C++'s:
// this worker asks the module's bindings (page_bindings.cpp) for them.
import { bundledModels, pageModel } from './model_files.js';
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

function folderFiles() {
  return module.FS.readdir(kModelFolder).filter((entry) => entry !== '.' && entry !== '..');
}

// A name as the panel's list shows it.
function listName(name) {
  return module.listName(name);
}

// The folder's file that a list entry (or any spelling of a name) stands for.
function folderFile(name) {
  const wanted = listName(name);
  return folderFiles().find((entry) => listName(entry) === wanted) ?? null;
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
  const files = new Map(folderFiles().map((entry) => [listName(entry), entry]));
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

// A name the folder's list has in no letter case: the name itself, or else
// NAME-2.asc, NAME-3.asc, ... Nothing the person brings replaces a model.
function freeName(name) {
  if (folderFile(name) === null) {
    return name;
  }
  const dot = name.lastIndexOf('.');
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  for (let n = 2; ; ++n) {
    const candidate = `${stem}-${n}${extension}`;
    if (folderFile(candidate) === null) {
      return candidate;
    }
  }
}

function writeBundled(name, bytes) {
  module.FS.writeFile(kModelFolder + name, bytes);
}

// A file of the person's joins the folder under a free name, which it returns.
function writeOpened(name, bytes) {
  const stored = freeName(name);
  module.FS.writeFile(kModelFolder + stored, bytes);
  opened.add(stored);
  return stored;
}

function unlinkOpened(file) {
  module.FS.unlink(kModelFolder + file);
  opened.delete(file);
}

// What a file of the person's became: its name, the name in the folder and
// both as the list spells them.
function named(name, stored) {
  return { name, stored, wanted: listName(name), listed: listName(stored) };
}

async function readFile(file, name = file.name) {
  const bytes = new Uint8Array(file.size);
  const reader = file.stream().getReader();
  let at = 0;
  watch(listName(name), file.size);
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

// What the codec reads in a block, its model named as the list shows it:
// {enabled, color, model}.
function settingsOf(block) {
  const { enabled, color, name } = module.settingsFields(block);
  return { enabled, color, model: name === '' ? '' : listName(name) };
}

function refusal(name) {
  const length = new TextEncoder().encode(name).length;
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

// Opened files out of the folder, in the list's order: their names, their
// bytes together, and the load of the list's first model when one of them
// was shown.
function removeOpened(opened) {
  const list = host.modelList();
  const files = opened.map((file) => ({ file, at: list.indexOf(listName(file)) }))
    .sort((a, b) => a.at - b.at).map(({ file }) => file);
  const shown = list[host.selectedModel()];
  const wasShown = files.some((file) => listName(file) === shown);
  const bytes = files.reduce((sum, file) => sum + fileSize(file), 0);
  files.forEach(unlinkOpened);
  host.reopenPanel();
  return {
    removed: files,
    listed: files.map(listName),
    bytes,
    load: wasShown && host.modelList().length > 0 ? chooseEntry(0) : null,
  };
}

const operations = {
  // `kept` names the person's models kept in the browser, which come next
  // (addKept): a model the address names that is one of them is never asked
  // of the page's folder.
  async start({ model, kept }) {
    module = await createOrxModule({
      print: (line) => printed.push(line),
      printErr: (line) => console.warn(line),
    });
    watchModelReads();
    module.FS.mkdir(kModelFolder);
    for (const { name, bytes } of await bundledModels()) {
      writeBundled(name, bytes);
    }
    // A model of the page's models/ folder that is not bundled comes when named.
    const isKept = model !== null && kept.some((name) => listName(name) === listName(model));
    if (model !== null && !isKept && folderFile(model) === null && /^[^/\\]+$/.test(model)) {
      const bytes = await pageModel(model);
      if (bytes !== null) {
        writeBundled(model, bytes);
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

  // A block from a file (`bytes`) is checked first, and a faulty one changes
  // nothing; the page's own settings (`fields`, from its address) are made
  // into a block by the codec and go in as they are. What the block holds
  // comes back, as the codec reads it.
  loadSettings({ bytes, fields }) {
    const fault = bytes === undefined ? '' : host.settingsBlockFault(bytes);
    if (fault !== '') {
      return { fault };
    }
    const block = bytes ?? module.settingsBlock(fields.enabled, fields.color, fields.model);
    const settings = settingsOf(block);
    watch(settings.model, fileSize(settings.model));
    try {
      const loaded = load(() => host.loadSettings(block));
      return { load: settings.model === '' ? null : loaded, settings };
    } finally {
      watched = null;
    }
  },

  saveSettings() {
    const bytes = host.saveSettings();
    return { bytes, settings: settingsOf(bytes) };
  },

  // Names as the panel's list shows them.
  listNames(names) {
    return names.map(listName);
  },

  // What the page says of each name that the host could not open ('' for one it could).
  hostNameNotices(names) {
    return names.map((name) => module.hostNameNotice(name));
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

  // Opened or dropped files join the model folder under free names, and
  // those the panel then lists (its .ASC files) stay (`added`, with the index
  // of each among `files`); the others go again, refused as no model
  // (`unlisted`). The first that stays is picked in the list, so the effect
  // loads it.
  async addFiles(files) {
    const written = [];
    const refused = [];
    for (const [index, file] of files.entries()) {
      const why = refusal(freeName(file.name));
      if (why !== null) {
        refused.push({ name: file.name, why });
        continue;
      }
      try {
        const bytes = await readFile(file);
        written.push({ index, ...named(file.name, writeOpened(file.name, bytes)) });
      } catch (error) {
        refused.push({ name: file.name, why: `cannot be read: ${error.message}` });
      } finally {
        watched = null;
      }
    }
    if (written.length === 0) {
      return { added: [], refused, load: null };
    }
    host.reopenPanel();
    const listed = host.modelList();
    const added = [];
    for (const file of written) {
      if (listed.includes(file.listed)) {
        added.push(file);
      } else {
        unlinkOpened(file.stored);
        refused.push({ name: file.name, unlisted: true });
      }
    }
    return { added, refused, load: added.length === 0 ? null : chooseEntry(listed.indexOf(added[0].listed)) };
  },

  // An imported model joins the folder as an opened file under a free name,
  // and is shown.
  addModel({ name, bytes }) {
    const file = named(name, writeOpened(name, bytes));
    host.reopenPanel();
    return { ...file, load: chooseEntry(host.modelList().indexOf(file.listed)) };
  },

  // The person's models kept from an earlier visit ([{ name, blob }]) join
  // the folder as opened files, none of them loaded; each as it became, in
  // the order given, or { name, stored: null, why } for one that cannot be
  // read.
  async addKept(files) {
    const added = [];
    for (const { name, blob } of files) {
      try {
        added.push(named(name, writeOpened(name, await readFile(blob, name))));
      } catch (error) {
        added.push({ name, stored: null, why: error?.message ?? String(error) });
      } finally {
        watched = null;
      }
    }
    host.reopenPanel();
    return { added };
  },

  // An opened file leaves the folder and its bytes go; when it was the model
  // shown, the first of the list takes its place, so its scene goes too. A
  // bundled model stays.
  removeModel(name) {
    const file = folderFile(name);
    if (file === null || !opened.has(file)) {
      return { removed: null };
    }
    return removeOpened([file]);
  },

  // Every opened file, as removeModel each.
  forgetModels() {
    return removeOpened([...opened]);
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

// The page plays the host: it loads the module (linked into orx.wasm, named
// as the file 3d.orx of the in-memory model folder /models/), makes one
// effect instance, and drives it only through the six slots of its table,
// once per animation frame. The controls on the page work the instance's own
// configuration panel (on the Win32 stand-in); the page shows what the panel
// shows.
//
// URL parameters: model=NAME (a file of the page's models/ folder), width,
// height, color=RRGGBB, background=RRGGBB, frames=N (stop after N passes).
import createOrxModule from './orx.js';

const kModelFolder = '/models/';
const kLargestSettingsBlock = 65536;
const kKeptPassTimes = 4096;
const kNotices = 8;

const $ = (id) => document.getElementById(id);
const canvas = $('frame');
const context = canvas.getContext('2d', { alpha: false });
const params = new URLSearchParams(location.search);

// "RRGGBB", "#RRGGBB" or "0xRRGGBB" as 0x00RRGGBB; the fallback for anything else.
function parseColor(text, fallback) {
  const match = /^(?:#|0x)?([0-9a-f]{6})$/i.exec(text ?? '');
  return match ? parseInt(match[1], 16) : fallback;
}

function parseCount(text, fallback) {
  return /^\d+$/.test(text ?? '') ? Number(text) : fallback;
}

function colorText(rgb) {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// The stand-in upper-cases names byte by byte, ASCII letters only.
function upperCase(name) {
  return name.replace(/[a-z]+/g, (letters) => letters.toUpperCase());
}

// A settings block as the host stores one: enabled and colour as
// little-endian words, then the model's name without a terminator.
function settingsBlock(enabled, color, name) {
  const text = new TextEncoder().encode(name);
  const block = new Uint8Array(8 + text.length);
  const words = new DataView(block.buffer);
  words.setInt32(0, enabled, true);
  words.setUint32(4, color, true);
  block.set(text, 8);
  return block;
}

const state = {
  running: true,
  stopAfter: null,
  passes: 0,
  background: 0,
  passTimes: [],
  frameStamps: [],
  readerLines: [],
};

function addNotice(kind, caption, text) {
  const list = $('notices');
  const item = document.createElement('li');
  item.dataset.kind = kind;
  const title = document.createElement('b');
  title.textContent = caption;
  item.append(title, text);
  item.title = 'Click to dismiss';
  item.addEventListener('click', () => item.remove());
  list.prepend(item);
  while (list.children.length > kNotices) {
    list.lastElementChild.remove();
  }
}

let module;
let host;

// Runs one call into the module, then shows what it showed: its message
// boxes as notices, the reader's output (and a malformed file's message).
function act(call) {
  const result = call();
  for (const box of host.takeMessageBoxes()) {
    addNotice('message-box', box.caption, box.text);
  }
  if (state.readerLines.length > 0) {
    $('reader').textContent = state.readerLines.join('\n');
    for (const line of state.readerLines) {
      if (line.endsWith('Exitting...')) {
        addNotice('reader', 'Model reader', line);
      }
    }
    state.readerLines = [];
  }
  return result;
}

// The page's controls show what the panel shows.
function showPanel() {
  $('enabled').checked = host.effectEnabled();
  const names = host.modelList();
  const select = $('model');
  const shown = [...select.options].map((option) => option.value);
  if (shown.join('\n') !== names.join('\n')) {
    select.replaceChildren(...names.map((name) => new Option(name, name)));
  }
  select.selectedIndex = host.selectedModel();
  $('color').value = colorText(host.swatchColor());
}

function showSize() {
  canvas.width = host.width();
  canvas.height = host.height();
  $('width').value = host.width();
  $('height').value = host.height();
}

function drawPicture() {
  const bytes = host.pictureView();
  const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
  context.putImageData(new ImageData(pixels, host.width(), host.height()), 0, 0);
}

function showReadout(now) {
  const stamps = state.frameStamps;
  while (stamps.length > 0 && now - stamps[0] > 1000) {
    stamps.shift();
  }
  const recent = state.passTimes.slice(-60);
  const mean = recent.reduce((sum, ms) => sum + ms, 0) / Math.max(recent.length, 1);
  $('fps').textContent = state.running ? String(stamps.length) : '–';
  $('passTime').textContent = recent.length > 0 ? mean.toFixed(2) : '–';
  $('passCount').textContent = String(state.passes);
}

function framePass() {
  const ms = host.runPass(state.background);
  state.passes += 1;
  state.passTimes.push(ms);
  if (state.passTimes.length > kKeptPassTimes) {
    state.passTimes.shift();
  }
  drawPicture();
  document.body.dataset.passes = String(state.passes);
  if (state.stopAfter !== null && state.passes >= state.stopAfter) {
    setRunning(false);
  }
}

function setRunning(running) {
  state.running = running;
  $('pause').textContent = running ? 'Pause' : 'Run';
  document.body.dataset.running = String(running);
}

let lastReadout = 0;
function animationFrame(now) {
  if (state.running) {
    state.frameStamps.push(now);
    framePass();
  }
  if (now - lastReadout > 250 || !state.running) {
    showReadout(now);
    lastReadout = now;
  }
  requestAnimationFrame(animationFrame);
}

// A name already in the folder in another letter case is the same file, as
// on Windows: it is written over under its own name.
function folderName(name) {
  const wanted = upperCase(name);
  const existing = module.FS.readdir(kModelFolder).find((entry) => upperCase(entry) === wanted);
  return existing ?? name;
}

function writeModel(name, bytes) {
  const stored = folderName(name);
  module.FS.writeFile(kModelFolder + stored, bytes);
  return stored;
}

async function fetchBytes(url) {
  const response = await fetch(url);
  return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
}

async function readFile(file) {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    addNotice('page', 'Cannot read', `${file.name}: ${error.message}`);
    return null;
  }
}

// Opened or dropped files join the model folder; the first model of them is
// picked in the panel's list, so the effect loads it.
async function addModelFiles(files) {
  const added = [];
  for (const file of files) {
    if (!/\.asc$/i.test(file.name)) {
      addNotice('page', 'Not a model', `${file.name} is not an .ASC model file`);
      continue;
    }
    const bytes = await readFile(file);
    if (bytes !== null) {
      added.push(writeModel(file.name, bytes));
    }
  }
  if (added.length === 0) {
    return;
  }
  act(() => host.reopenPanel());
  const index = host.modelList().indexOf(upperCase(added[0]));
  act(() => host.chooseModel(index));
  showPanel();
}

async function restoreSettings(file) {
  if (file.size > kLargestSettingsBlock) {
    addNotice('page', 'Not a settings block', `${file.name} is longer than ${kLargestSettingsBlock} bytes`);
    return;
  }
  const block = await readFile(file);
  if (block !== null) {
    act(() => host.loadSettings(block));
  }
  showPanel();
}

function saveSettings() {
  const block = host.saveSettings();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([block], { type: 'application/octet-stream' }));
  link.download = '3d-orx-settings.blk';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

function wireControls() {
  $('enabled').addEventListener('change', (event) => {
    act(() => host.setEffectEnabled(event.target.checked));
    showPanel();
  });
  $('color').addEventListener('input', (event) => {
    act(() => host.chooseColor(parseColor(event.target.value, 0)));
    showPanel();
  });
  $('model').addEventListener('change', (event) => {
    act(() => host.chooseModel(event.target.selectedIndex));
    showPanel();
  });
  for (const id of ['width', 'height']) {
    $(id).addEventListener('change', () => {
      host.resize(Number($('width').value) || 0, Number($('height').value) || 0);
      showSize();
    });
  }
  $('background').addEventListener('input', (event) => {
    state.background = parseColor(event.target.value, 0);
  });
  $('pause').addEventListener('click', () => {
    state.stopAfter = null;
    setRunning(!state.running);
  });
  $('step').addEventListener('click', () => {
    setRunning(false);
    framePass();
  });
  $('openModels').addEventListener('change', async (event) => {
    await addModelFiles([...event.target.files]);
    event.target.value = '';
  });
  $('saveSettings').addEventListener('click', saveSettings);
  $('loadSettings').addEventListener('change', async (event) => {
    if (event.target.files.length > 0) {
      await restoreSettings(event.target.files[0]);
    }
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    addModelFiles([...event.dataTransfer.files]);
  });
}

// The bundled models go into the model folder, and so does the named one
// when it is a file of the page's models/ folder; a name that is neither
// stays missing, and the effect says so.
async function fillModelFolder(requested) {
  module.FS.mkdir(kModelFolder);
  const response = await fetch('models/index.json');
  const bundled = response.ok ? await response.json() : [];
  for (const name of bundled) {
    const bytes = await fetchBytes('models/' + encodeURIComponent(name));
    if (bytes !== null) {
      writeModel(name, bytes);
    }
  }
  const inFolder = bundled.some((name) => upperCase(name) === upperCase(requested));
  if (!inFolder && /^[^/\\]+$/.test(requested)) {
    const bytes = await fetchBytes('models/' + encodeURIComponent(requested));
    if (bytes !== null) {
      writeModel(requested, bytes);
    }
  }
}

async function start() {
  module = await createOrxModule({
    print: (line) => state.readerLines.push(line),
    printErr: (line) => console.warn(line),
  });
  const model = params.get('model') ?? 'castle.asc';
  await fillModelFolder(model);
  host = module.PageHost.start();
  if (!host.ok()) {
    addNotice('page', 'Module', 'the module could not be loaded');
    return;
  }
  $('identity').textContent = `${host.identifier()} · ${host.description()}`;
  state.background = parseColor(params.get('background'), 0x000000);
  $('background').value = colorText(state.background);
  if (params.has('frames')) {
    state.stopAfter = parseCount(params.get('frames'), 0);
  }
  host.resize(parseCount(params.get('width'), 640), parseCount(params.get('height'), 480));
  showSize();
  // The model comes as the host restores an instance: from a settings block.
  act(() => host.loadSettings(settingsBlock(1, parseColor(params.get('color'), 0x00ff00), model)));
  showPanel();
  wireControls();
  setRunning(state.stopAfter !== 0);
  document.body.dataset.passes = '0';
  document.body.dataset.ready = 'true';
  requestAnimationFrame(animationFrame);
}

// For tests and benchmarks: the passes run so far, the time of each and the
// animation frames' time stamps.
window.orxPage = {
  passTimes: () => [...state.passTimes],
  frameStamps: () => [...state.frameStamps],
};

start().catch((error) => {
  addNotice('page', 'Page', String(error));
  throw error;
});

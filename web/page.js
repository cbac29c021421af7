// The page plays the host. The module and its effect instance live in a
// worker (page_worker.js), which drives the instance through the six slots
// of its table, and a second instance in a second worker takes turns with it
// at the frame passes; this script sends them what the user does, shows what
// the instance's configuration panel then shows, and asks for one frame pass
// per animation frame, putting each picture on the canvas.
//
// URL parameters (the address follows the controls, so it can be shared):
// model=NAME (a file of the page's models/ folder), width, height,
// color=RRGGBB, background=RRGGBB, enabled=0, frames=N (stop after N
// passes), paused=1 (stop after `frames` passes, at once without).
const kDefaults = { model: 'castle.asc', width: 640, height: 480, color: 0x00ff00, background: 0x000000 };
const kLimits = { width: [320, 1920], height: [200, 1080] };
const kLargestSettingsBlock = 65536;
const kKeptTimes = 4096;
const kNotices = 8;
const kNoticeRoom = 96;

const $ = (id) => document.getElementById(id);
const canvas = $('frame');
const context = canvas.getContext('2d', { alpha: false });

// ---- Talking to the effect's workers -------------------------------------

// The module and its instance live in a worker. A second worker holds a
// second instance, the partner, which every action on the instance reaches
// too, in the same order. A large model's pass takes longer than a display
// frame, so the two take turns: a pass is drawn by whichever is free, and the
// other turns its model for that pass without a framebuffer, which leaves its
// instance where the drawn pass would. Only the first instance's panel and
// message boxes are shown; a partner that fails or shows another panel is
// ended, and the first draws every pass.
function effectWorker() {
  const target = { worker: new Worker('page_worker.js', { type: 'module' }), waiting: new Map(), nextCall: 0, inFlight: [] };
  target.worker.onmessage = ({ data }) => {
    if (data.progress) {
      target.onProgress?.(data.progress);
      return;
    }
    const waiter = target.waiting.get(data.id);
    target.waiting.delete(data.id);
    if (waiter === undefined || data.error) {
      (waiter?.fail ?? target.onFailure)(new Error(data.error ?? 'a reply nobody asked for'));
      return;
    }
    waiter.done(data);
  };
  target.worker.onerror = (event) => target.onFailure(new Error(event.message));
  return target;
}

// What the worker did: its whole reply.
function send(target, op, args, transfer = []) {
  const id = target.nextCall++;
  target.worker.postMessage({ id, op, args }, transfer);
  return new Promise((done, fail) => target.waiting.set(id, { done, fail }));
}

const primary = effectWorker();
primary.onProgress = (progress) => showProgress(progress);
primary.onFailure = (error) => addNotice('page', 'Page', `the module's worker failed: ${error.message}`);
let partner = effectWorker();
partner.onFailure = (error) => endPartner(error.message);

// The actions that only read from the instance; the partner gets every other
// one too, so that a new action reaches both unless it is listed here.
const kReadOnly = new Set(['saveSettings', 'modelFile']);

function endPartner(why) {
  if (partner === null) {
    return;
  }
  console.warn(`the second instance is ended: ${why}`);
  const lost = partner.inFlight;
  partner.worker.terminate();
  partner = null;
  // Its passes under way will not come; the first instance turned for them.
  for (const seq of lost) {
    arrive({ seq, lost: true });
  }
}

// What the instance did, as a promise of its result; the panel's view and
// the message boxes come along and are shown first. An action on the
// partner goes first, before a transfer empties the arguments.
function call(op, args, transfer = []) {
  const mirrored = partner !== null && !kReadOnly.has(op) ? send(partner, op, args) : null;
  const reply = send(primary, op, args, transfer);
  if (mirrored !== null) {
    const checked = partner;
    Promise.all([reply, mirrored]).then(([mine, theirs]) => {
      if (partner === checked && JSON.stringify(mine.view) !== JSON.stringify(theirs.view)) {
        endPartner(`after ${op} its panel differs`);
      }
    }, (error) => {
      if (partner === checked) {
        endPartner(error.message);
      }
    });
  }
  return reply.then((data) => {
    if (data.view) {
      // Only a pass comes without the panel's view, and no pass reads a file.
      hideProgress();
      showPanel(data.view);
    }
    for (const box of data.boxes ?? []) {
      addNotice('message-box', box.caption, box.text);
    }
    return data.result;
  });
}

// ---- The import worker ------------------------------------------------------

// The model import runs in a worker of its own (import_worker.js), so the
// effect keeps turning meanwhile and a failure there leaves it alone. After
// a failure, or an import that left its instance large, the worker is ended
// and the next import starts a fresh one.
const kImportMemoryMiB = [64, 2048];
const kKeptImportMemory = 256 * 1024 * 1024;
const importer = {
  worker: null,
  ready: null,
  waiting: new Map(),
  nextCall: 0,
  memoryMiB: kImportMemoryMiB[1],
  extensions: [],
};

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

function startImporter() {
  if (importer.ready === null) {
    importer.worker = new Worker('import_worker.js', { type: 'module' });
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

// One model's files through the import: its .asc bytes and report, or the
// import's message.
async function runImport(files, main, options) {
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

// ---- Words and numbers ----------------------------------------------------

function colorText(rgb) {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// "RRGGBB", "#RRGGBB" or "0xRRGGBB" as 0x00RRGGBB; null for anything else.
function parseColor(text) {
  const match = /^(?:#|0x)?([0-9a-f]{6})$/i.exec(text.trim());
  return match ? parseInt(match[1], 16) : null;
}

function parseWhole(text) {
  return /^\d+$/.test(text.trim()) ? Number(text) : null;
}

function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
}

// The stand-in upper-cases names byte by byte, ASCII letters only.
function upperCase(name) {
  return name.replace(/[a-z]+/g, (letters) => letters.toUpperCase());
}

// A file's name without its extension.
function baseName(file) {
  return file.replace(/\.[^.]*$/, '');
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

function describeBlock(block) {
  const words = new DataView(block.buffer, block.byteOffset, block.byteLength);
  const name = new TextDecoder().decode(block.subarray(8)).replace(/\0$/, '');
  const on = words.getInt32(0, true) !== 0 ? 'on' : 'off';
  return `${on}, colour ${colorText(words.getUint32(4, true) & 0xffffff)}, ` +
    (name === '' ? 'no model' : `model ${upperCase(name)}`);
}

// ---- State ------------------------------------------------------------------

const state = {
  running: true,
  stopAfter: null,
  passes: 0,
  // Passes that turned the model shown since it was loaded: a link that
  // loads it and runs as many shows the same picture.
  turns: 0,
  turnsOf: -1,
  background: kDefaults.background,
  view: null,
  passTimes: [],
  frameStamps: [],
  workTimes: [],
  taskTimes: [],
  // The passes asked for so far (each is under way, waiting or shown), the
  // pictures waiting for their animation frames (in the order of their
  // passes), picture buffers to hand back for the passes after.
  requested: 0,
  // The passes each instance drew: the first, its partner.
  drawnBy: [0, 0],
  arrived: [],
  spares: [],
  // Actions under way: no pass is asked for meanwhile.
  busy: 0,
  // The import worker's time for each import, from its files to the result.
  importTimes: [],
};

function keep(list, value) {
  list.push(value);
  if (list.length > kKeptTimes) {
    list.shift();
  }
}

// Turns count for the model of the worker's latest load.
function countTurns(loads, turned) {
  if (loads !== state.turnsOf) {
    state.turnsOf = loads;
    state.turns = 0;
  }
  state.turns += turned ? 1 : 0;
}

function shownModel() {
  const view = state.view;
  return view !== null && view.selected >= 0 ? view.models[view.selected] : null;
}

// ---- Notices ------------------------------------------------------------------

function dismiss(item) {
  const next = item.nextElementSibling ?? item.previousElementSibling;
  const hadFocus = item.contains(document.activeElement);
  item.remove();
  if (hadFocus) {
    (next?.querySelector('button') ?? canvas).focus();
  }
}

function addNotice(kind, caption, text) {
  const list = $('notices');
  const item = document.createElement('li');
  item.dataset.kind = kind;
  const title = document.createElement('b');
  title.textContent = caption;
  const body = document.createElement('span');
  body.textContent = text;
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = '×';
  close.setAttribute('aria-label', `Dismiss: ${caption}`);
  close.addEventListener('click', () => dismiss(item));
  item.append(title, body, close);
  list.prepend(item);
  while (list.children.length > kNotices) {
    list.lastElementChild.remove();
  }
}

function clearNotices() {
  $('notices').replaceChildren();
}

// What a load ended in, from what the reader printed: its counts or no mesh,
// with the file's name. A malformed file's message is the effect's own
// Warning box, shown as a notice already; the place where the reader stopped
// follows it.
function showLoad(load) {
  if (load === null || load.name === null) {
    return;
  }
  $('readerFile').textContent = load.name;
  $('reader').textContent = load.lines.length > 0 ? load.lines.join('\n') : '(the reader printed nothing)';
  const failure = load.lines.find((line) => line.endsWith('Exitting...'));
  let vertices = 0;
  let faces = 0;
  let meshes = 0;
  for (const line of load.lines) {
    const count = /^Object has (\d+) (vertices|faces)$/.exec(line);
    if (count) {
      if (count[2] === 'vertices') {
        vertices += Number(count[1]);
        meshes += 1;
      } else {
        faces += Number(count[1]);
      }
    }
  }
  if (failure) {
    // The Warning box has the reader's words; this says where it stopped.
    if (load.stop) {
      addNotice('reader', 'Model reader',
        `${load.name} is malformed: the reader stops at ${load.stop.stop} with "${load.stop.failure}"`);
    }
    return;
  }
  if (meshes === 0) {
    addNotice('reader', 'Model reader', `${load.name}: nothing to draw (no mesh)`);
  } else {
    addNotice('loaded', 'Loaded', `${load.name}: ${vertices} vertices, ${faces} faces`);
  }
}

function showProgress({ name, stage, done, total }) {
  $('progress').hidden = false;
  $('progressBar').max = total;
  $('progressBar').value = done;
  const verb = stage === 'reading' ? 'Reading' : 'Loading';
  $('progressText').textContent = `${verb} ${name}: ${megabytes(done)} of ${megabytes(total)}`;
}

function showImportProgress({ name, stage, percent }) {
  $('progress').hidden = false;
  $('progressBar').max = 100;
  $('progressBar').value = percent;
  $('progressText').textContent = `Importing ${name}: ${stage}, ${percent} %`;
}

function hideProgress() {
  $('progress').hidden = true;
}

// ---- What the page shows ------------------------------------------------------

// A field the user is typing in keeps what they typed until they are done.
function showValue(id, value) {
  if (document.activeElement !== $(id)) {
    $(id).value = value;
  }
}

// The page's controls show what the panel shows.
function showPanel(view) {
  state.view = view;
  countTurns(view.loads, false);
  $('enabled').checked = view.enabled;
  const select = $('model');
  const names = view.models.map((model) => model.name);
  if ([...select.options].map((option) => option.value).join('\n') !== names.join('\n')) {
    select.replaceChildren(...names.map((name) => new Option(name, name)));
  }
  select.selectedIndex = view.selected;
  const model = shownModel();
  select.title = model?.name ?? '';
  $('removeModel').disabled = !model?.opened;
  $('downloadModel').disabled = model === null;
  $('fitModel').disabled = model === null;
  $('color').value = colorText(view.color);
  showValue('colorText', colorText(view.color));
  if (canvas.width !== view.width || canvas.height !== view.height) {
    canvas.width = view.width;
    canvas.height = view.height;
    clearCanvas();
    fitCanvas();
  }
  showValue('width', view.width);
  showValue('height', view.height);
  describeCanvas();
  followInLink();
}

function clearCanvas() {
  context.fillStyle = colorText(state.background);
  context.fillRect(0, 0, canvas.width, canvas.height);
}

function describeCanvas() {
  const model = shownModel();
  const what = model === null ? 'no model' : model.name;
  const drawn = state.view?.enabled ? `drawn in ${colorText(state.view.color)}` : 'effect off';
  canvas.setAttribute('aria-label',
    `The effect's picture, ${canvas.width} × ${canvas.height}: ${what}, ${drawn}, ` +
    `on ${colorText(state.background)}`);
}

// As large as the view has room for below the header: whole multiples of
// the framebuffer's pixels, or smaller, smoothed, when even one is too large.
function fitCanvas() {
  const main = document.querySelector('main');
  const room = $('view').clientWidth - 2;
  const below = window.innerHeight - main.offsetTop - parseFloat(getComputedStyle(main).paddingTop);
  // Room for the readout and a notice or two under the picture.
  const height = Math.max(below - $('readout').offsetHeight - kNoticeRoom, 120);
  const scale = Math.min(room / canvas.width, height / canvas.height);
  const shown = scale >= 1 ? Math.floor(scale) : scale;
  canvas.style.width = `${Math.floor(canvas.width * shown)}px`;
  canvas.style.height = `${Math.floor(canvas.height * shown)}px`;
  canvas.dataset.scale = String(shown);
  canvas.classList.toggle('smoothed', shown < 1);
}

function showReadout(now) {
  const stamps = state.frameStamps;
  let recent = 0;
  while (recent < stamps.length && now - stamps[stamps.length - 1 - recent] <= 1000) {
    recent += 1;
  }
  const times = state.passTimes.slice(-60);
  const mean = times.reduce((sum, ms) => sum + ms, 0) / Math.max(times.length, 1);
  $('fps').textContent = state.running ? String(recent) : '–';
  $('passTime').textContent = times.length > 0 ? mean.toFixed(2) : '–';
  $('passCount').textContent = String(state.passes);
}

// ---- The share link -----------------------------------------------------------

// The address follows the controls; a model opened from the user's computer
// cannot travel in it, and the page says so.
function followInLink() {
  if (state.view === null) {
    return;
  }
  const model = shownModel();
  const params = new URLSearchParams();
  if (model !== null && !model.opened && model.file !== null) {
    params.set('model', model.file);
  }
  params.set('width', state.view.width);
  params.set('height', state.view.height);
  params.set('color', colorText(state.view.color).slice(1));
  params.set('background', colorText(state.background).slice(1));
  if (!state.view.enabled) {
    params.set('enabled', '0');
  }
  if (!state.running) {
    params.set('paused', '1');
    params.set('frames', String(state.turns));
  } else if (state.stopAfter !== null) {
    params.set('frames', String(state.stopAfter));
  }
  if (importer.memoryMiB !== kImportMemoryMiB[1]) {
    params.set('importMemory', String(importer.memoryMiB));
  }
  const query = '?' + params;
  if (location.search !== query) {
    history.replaceState(null, '', query);
  }
  $('shareLink').href = location.href;
  $('shareNote').textContent = model?.opened
    ? `The link cannot carry ${model.name}, which was opened from this computer: ` +
      `it opens with ${kDefaults.model} instead.`
    : '';
}

// ---- Frame passes -------------------------------------------------------------

// The workers run the next passes while pictures wait for their animation
// frames: with passes longer than a frame they are never idle, and with short
// ones they stay a frame or two ahead, one pass a frame. Passes are numbered
// as they are asked for and shown in that order, whichever worker drew them.
const kAhead = 2;

function effectWorkers() {
  return partner === null ? [primary] : [primary, partner];
}

function passesInFlight() {
  return effectWorkers().reduce((sum, target) => sum + target.inFlight.length, 0);
}

function requestPass() {
  const workers = effectWorkers();
  const drawer = workers.find((target) => target.inFlight.length === 0);
  const seq = state.requested++;
  const buffer = state.spares.pop() ?? null;
  drawer.inFlight.push(seq);
  send(drawer, 'pass', { background: state.background, buffer }, buffer ? [buffer] : []).then(({ result }) => {
    drawer.inFlight.splice(drawer.inFlight.indexOf(seq), 1);
    arrive({ ...result, seq, by: drawer === primary ? 0 : 1 });
  }, (error) => {
    if (drawer === partner) {
      endPartner(error.message);
      return;
    }
    drawer.inFlight.splice(drawer.inFlight.indexOf(seq), 1);
    addNotice('page', 'Page', `a frame pass failed: ${error.message}`);
    arrive({ seq, lost: true });
  });
  for (const other of workers) {
    if (other !== drawer) {
      other.worker.postMessage({ op: 'turn' });
    }
  }
}

function arrive(picture) {
  const at = state.arrived.findIndex((waiting) => waiting.seq > picture.seq);
  state.arrived.splice(at < 0 ? state.arrived.length : at, 0, picture);
  askForPass();
}

function askForPass() {
  const workers = effectWorkers();
  while (state.busy === 0 && state.running && workers.some((target) => target.inFlight.length === 0) &&
      state.arrived.length + passesInFlight() < kAhead + workers.length - 1 &&
      (state.stopAfter === null || state.requested < state.stopAfter)) {
    requestPass();
  }
}

// The next pass in order, once it has come.
function nextArrived() {
  return state.arrived.length > 0 && state.arrived[0].seq === state.passes ? state.arrived.shift() : null;
}

function showArrived(picture, now) {
  state.passes += 1;
  if (picture.lost) {
    // A pass whose picture never came (its worker failed or ended): the
    // instances turned for it all the same.
    countTurns(state.view.loads, state.view.enabled);
  } else {
    if (picture.width === canvas.width && picture.height === canvas.height) {
      const pixels = new Uint8ClampedArray(picture.buffer);
      context.putImageData(new ImageData(pixels, picture.width, picture.height), 0, 0);
    }
    state.spares.push(picture.buffer);
    countTurns(picture.loads, picture.turned);
    state.drawnBy[picture.by] += 1;
    keep(state.passTimes, picture.ms);
    keep(state.taskTimes, picture.taskMs);
    keep(state.frameStamps, now);
  }
  document.body.dataset.passes = String(state.passes);
  if (state.stopAfter !== null && state.passes >= state.stopAfter) {
    setRunning(false);
  } else if (!state.running) {
    followInLink();
  }
}

let lastReadout = 0;
function animationFrame(now) {
  const start = performance.now();
  // One picture a frame, and every lost pass before it.
  for (let picture = nextArrived(); picture !== null; picture = picture.lost ? nextArrived() : null) {
    showArrived(picture, now);
  }
  askForPass();
  if (now - lastReadout > 250 || !state.running) {
    showReadout(now);
    lastReadout = now;
  }
  keep(state.workTimes, performance.now() - start);
  requestAnimationFrame(animationFrame);
}

function setRunning(running) {
  state.running = running;
  // Only a frame pass draws, and every pass turns the model one degree.
  $('pausedNote').hidden = running;
  $('pause').textContent = running ? 'Pause' : 'Run';
  $('pause').setAttribute('aria-pressed', String(!running));
  document.body.dataset.running = String(running);
  followInLink();
}

function togglePause() {
  state.stopAfter = null;
  setRunning(!state.running);
}

// One pass more, then stopped.
function step() {
  setRunning(false);
  if (passesInFlight() === 0 && state.arrived.length === 0) {
    state.stopAfter = null;
    requestPass();
  }
}

// ---- What the user does -------------------------------------------------------

// A user's action on the instance: the notices of the one before go; no pass
// starts while it runs.
async function act(op, args, transfer) {
  state.busy += 1;
  try {
    return await call(op, args, transfer);
  } finally {
    state.busy -= 1;
  }
}

async function loadAction(op, args) {
  clearNotices();
  const result = await act(op, args);
  showLoad(result.load ?? null);
  return result;
}

function extensionOf(name) {
  const match = /\.[^.]*$/.exec(name);
  return match ? match[0].toLowerCase() : '';
}

// "the page takes .asc model files, and imports .3ds, .dae, ...".
function formatsTaken() {
  const imported = importer.extensions.length > 0 ? importer.extensions.join(', ') : 'none (the import did not start)';
  return `the page takes .asc model files, and imports ${imported}`;
}

// The import's options on the page: the up axis ('' for the format's
// guess) and the faces to simplify to (0 for all of them).
function importOptions() {
  const faces = parseWhole($('simplifyFaces').value);
  return { up: $('upAxis').value, faces: faces ?? 0 };
}

function importNotice(result) {
  const wrote = `wrote ${result.name}: ${result.written}`;
  addNotice('imported', 'Imported', [...result.lines, wrote].join('\n'));
}

// Opened or dropped files: .asc files join the model folder as they are;
// each file the import reads is imported with all the other files beside it
// (a glTF's .bin, an OBJ's .mtl) and joins it as NAME.asc; anything else
// alone is refused, naming what the page takes. The last model added is shown.
async function addModelFiles(files) {
  if (files.length === 0) {
    return;
  }
  clearNotices();
  state.busy += 1;
  try {
    await startImporter().catch(() => null);
  } finally {
    state.busy -= 1;
  }
  const models = files.filter((file) => importer.extensions.includes(extensionOf(file.name)));
  const ascFiles = files.filter((file) => extensionOf(file.name) === '.asc');
  const others = files.filter((file) => !models.includes(file) && !ascFiles.includes(file));
  if (models.length === 0) {
    for (const file of others) {
      addNotice('page', 'Not opened', `${file.name}: not a model file; ${formatsTaken()}`);
    }
  }
  if (ascFiles.length > 0) {
    const result = await act('addFiles', ascFiles);
    for (const { name, why } of result.refused) {
      addNotice('page', 'Not opened', `${name}: ${why}`);
    }
    showLoad(result.load);
  }
  if (models.length > 0) {
    const all = await Promise.all(files.filter((file) => !ascFiles.includes(file))
      .map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
    for (const model of models) {
      await importModel(all, model.name);
    }
  }
}

// The effect keeps turning while the import works.
async function importModel(files, main) {
  const result = await runImport(files, main, importOptions());
  hideProgress();
  if (result.error !== undefined) {
    addNotice('import', 'Not imported', result.error);
    return;
  }
  importNotice(result);
  state.importTimes.push(result.ms);
  const added = await act('addModel', { name: result.name, bytes: result.bytes }, [result.bytes.buffer]);
  showLoad(added.load);
}

async function restoreSettings(file) {
  clearNotices();
  if (file.size > kLargestSettingsBlock) {
    addNotice('page', 'Not restored', `${file.name}: it is ${file.size} bytes long, far longer ` +
      'than a settings block. Nothing was changed.');
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const result = await act('loadSettings', { bytes, check: true });
  if (result.fault) {
    addNotice('page', 'Not restored', `${file.name}: ${result.fault}. Nothing was changed.`);
    return;
  }
  addNotice('saved', 'Restored', `${file.name}: ${describeBlock(bytes)}`);
  showLoad(result.load);
}

// Chromium drops, without an error or an event, a download that a page starts
// less than a second after the tenth before it. The page keeps the start times
// of its last ten and holds a download back until it falls outside that
// window, so that saving again and again loses nothing. A held download is
// still within the click's user activation (five seconds).
const kDownloadBurst = 10;
const kDownloadWindowMs = 1200;
const downloadStarts = [];
let downloadsQueued = Promise.resolve();

function download(bytes, name, type) {
  const started = downloadsQueued.then(async () => {
    if (downloadStarts.length === kDownloadBurst) {
      const wait = downloadStarts.shift() + kDownloadWindowMs - performance.now();
      if (wait > 0) {
        await new Promise((resolve) => setTimeout(resolve, wait));
      }
    }
    downloadStarts.push(performance.now());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });
  downloadsQueued = started;
  return started;
}

function fileStem() {
  const model = shownModel();
  return model?.file ? baseName(model.file) : '3d-orx';
}

async function saveSettings() {
  clearNotices();
  const block = await act('saveSettings');
  const name = `${fileStem()}.blk`;
  await download(block, name, 'application/octet-stream');
  addNotice('saved', 'Saved', `${name}: ${describeBlock(block)} (${block.length} bytes)`);
}

function savePicture() {
  clearNotices();
  const name = `${fileStem()}-${state.passes}.png`;
  const size = `${canvas.width} × ${canvas.height}`;
  canvas.toBlob(async (blob) => {
    await download(blob, name, 'image/png');
    addNotice('saved', 'Saved', `${name}: the picture after pass ${state.passes}, ${size}`);
  }, 'image/png');
}

// ---- One whole turn as a GIF ------------------------------------------------

// As kwo-host render --frames 360 --out NAME.gif with the same model, size,
// colour and background: a fresh instance restored from the current settings
// block turns once, one degree a pass, in a worker of its own while the page
// keeps turning.
const kTurnFrames = 360;
const kGifDelay = 2;

function gifProgress(name, { done, total }) {
  $('progress').hidden = false;
  $('progressBar').max = total;
  $('progressBar').value = done;
  $('progressText').textContent = `Making ${name}: frame ${done} of ${total}`;
}

function runGifWorker(job, name) {
  const maker = new Worker('gif_worker.js', { type: 'module' });
  return new Promise((done) => {
    maker.onmessage = ({ data }) => {
      if (data.progress) {
        gifProgress(name, data.progress);
        return;
      }
      done(data);
    };
    maker.onerror = (event) => {
      event.preventDefault();
      done({ error: `its worker failed: ${event.message || 'it could not start'}` });
    };
    maker.postMessage(job);
  }).finally(() => maker.terminate());
}

async function saveTurn() {
  const model = shownModel();
  const name = `${fileStem()}.gif`;
  clearNotices();
  $('saveTurn').disabled = true;
  try {
    const block = await act('saveSettings');
    const file = model === null ? null : await act('modelFile', model.name);
    const { width, height } = state.view;
    const job = { model: file, block, width, height, background: state.background, frames: kTurnFrames, delay: kGifDelay };
    const result = await runGifWorker(job, name);
    hideProgress();
    if (result.error !== undefined) {
      addNotice('page', 'Not saved', `${name}: ${result.error}`);
      return;
    }
    await download(result.bytes, name, 'image/gif');
    addNotice('saved', 'Saved', `${name}: one whole turn, ${kTurnFrames} frames of ${width} × ${height} ` +
      `(${result.bytes.length} bytes${result.colorCube ? ', colours reduced to a 6 × 6 × 6 cube' : ''})`);
  } finally {
    $('saveTurn').disabled = false;
  }
}

// The file of the model shown, for an action that starts by clearing the
// notices of the one before; null when no model is shown.
async function shownModelFile() {
  const model = shownModel();
  if (model === null) {
    return null;
  }
  clearNotices();
  return act('modelFile', model.name);
}

// ---- An .ASC fitted to the frame ------------------------------------------

// The model shown, through the import as kwo-host import NAME.asc takes it:
// centred and scaled to the frame, joining the list as NAME-fitted.asc.
async function fitModel() {
  const file = await shownModelFile();
  if (file === null) {
    return;
  }
  const result = await runImport([{ name: file.name, bytes: file.bytes }], file.name, importOptions());
  hideProgress();
  if (result.error !== undefined) {
    addNotice('import', 'Not fitted', result.error);
    return;
  }
  result.name = `${baseName(file.name)}-fitted.asc`;
  importNotice(result);
  const added = await act('addModel', { name: result.name, bytes: result.bytes }, [result.bytes.buffer]);
  showLoad(added.load);
}

async function downloadModel() {
  const file = await shownModelFile();
  if (file === null) {
    return;
  }
  await download(file.bytes, file.name, 'text/plain');
  addNotice('saved', 'Saved', `${file.name}: the model shown (${file.bytes.length} bytes)`);
}

async function removeModel() {
  const model = shownModel();
  if (model === null || !model.opened) {
    return;
  }
  clearNotices();
  const result = await act('removeModel', model.name);
  if (result.removed !== null) {
    addNotice('page', 'Removed', `${result.removed}: ${megabytes(result.bytes)} given back`);
  }
  showLoad(result.load);
}

function sizeFault(name, text, limits) {
  const value = parseWhole(text);
  const [low, high] = limits;
  if (value !== null && value >= low && value <= high) {
    return { value, fault: null };
  }
  const used = value === null ? null : Math.min(Math.max(value, low), high);
  return { value: used, fault: `the ${name} is a whole number from ${low} to ${high}` };
}

// The field whose change this is shows the size used; another one the user
// is typing in keeps what they typed.
async function resizeFromControls(event) {
  clearNotices();
  const sizes = {};
  for (const name of ['width', 'height']) {
    const { value, fault } = sizeFault(name, $(name).value, kLimits[name]);
    sizes[name] = value ?? state.view[name];
    if (fault !== null) {
      addNotice('page', 'Size', `${$(name).value === '' ? 'No ' + name : $(name).value}: ${fault}; ` +
        `${sizes[name]} is used`);
    }
  }
  await act('resize', sizes);
  event.target.value = state.view[event.target.id];
  fitCanvas();
}

function colorFromText(input, use) {
  const rgb = parseColor(input.value);
  if (rgb === null) {
    clearNotices();
    addNotice('page', 'Colour', `"${input.value}" is not a colour: six hex digits RRGGBB, as ff8000`);
    return;
  }
  use(rgb);
}

function chooseColor(rgb) {
  act('chooseColor', rgb);
}

function setBackground(rgb) {
  state.background = rgb;
  $('background').value = colorText(rgb);
  showValue('backgroundText', colorText(rgb));
  if (state.passes === 0) {
    clearCanvas();
  }
  describeCanvas();
  followInLink();
}

function isTyping(target) {
  return target instanceof HTMLElement &&
    (target.isContentEditable || ['INPUT', 'SELECT', 'TEXTAREA', 'BUTTON', 'SUMMARY', 'A'].includes(target.tagName));
}

function onKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) {
    return;
  }
  if (event.key === 'Escape') {
    const newest = $('notices').firstElementChild;
    if (newest) {
      dismiss(newest);
      event.preventDefault();
    }
    return;
  }
  if (isTyping(event.target)) {
    return;
  }
  if (event.key === ' ') {
    togglePause();
    event.preventDefault();
  } else if (event.key === 'ArrowRight') {
    step();
    event.preventDefault();
  }
}

function wireControls() {
  $('enabled').addEventListener('change', (event) => act('setEnabled', event.target.checked));
  $('color').addEventListener('input', (event) => chooseColor(parseColor(event.target.value)));
  $('colorText').addEventListener('change', (event) => colorFromText(event.target, chooseColor));
  $('model').addEventListener('change', (event) => loadAction('chooseModel', event.target.selectedIndex));
  $('removeModel').addEventListener('click', removeModel);
  for (const id of ['width', 'height']) {
    $(id).addEventListener('change', resizeFromControls);
  }
  $('background').addEventListener('input', (event) => setBackground(parseColor(event.target.value)));
  $('backgroundText').addEventListener('change', (event) => colorFromText(event.target, setBackground));
  $('pause').addEventListener('click', togglePause);
  $('step').addEventListener('click', step);
  $('openModels').addEventListener('change', async (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    await addModelFiles(files);
  });
  $('savePicture').addEventListener('click', savePicture);
  $('downloadModel').addEventListener('click', downloadModel);
  $('saveTurn').addEventListener('click', saveTurn);
  $('fitModel').addEventListener('click', fitModel);
  $('saveSettings').addEventListener('click', saveSettings);
  $('loadSettings').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) {
      await restoreSettings(file);
    }
  });
  document.addEventListener('keydown', onKey);
  new ResizeObserver(fitCanvas).observe($('view'));
  window.addEventListener('resize', fitCanvas);
}

// Files dropped before the module is ready wait for it in the worker's queue,
// rather than the browser opening them in place of the page.
function wireDropping() {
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

// ---- The address's parameters -----------------------------------------------

// Each parameter as given, or its default with a notice that names it and
// what it may be.
function readParameters(params) {
  const faults = [];
  const read = (name, parse, fallback, range) => {
    if (!params.has(name)) {
      return fallback;
    }
    const value = parse(params.get(name));
    if (value === null) {
      faults.push(`${name}=${params.get(name)}: ${range}`);
      return fallback;
    }
    return value;
  };
  const within = ([low, high]) => (text) => {
    const value = parseWhole(text);
    return value !== null && value >= low && value <= high ? value : null;
  };
  const flag = (text) => (text === '0' || text === '1' ? Number(text) : null);
  const [wLow, wHigh] = kLimits.width;
  const [hLow, hHigh] = kLimits.height;
  const options = {
    model: params.get('model') ?? kDefaults.model,
    width: read('width', within(kLimits.width), kDefaults.width,
      `a whole number from ${wLow} to ${wHigh}; ${kDefaults.width} is used`),
    height: read('height', within(kLimits.height), kDefaults.height,
      `a whole number from ${hLow} to ${hHigh}; ${kDefaults.height} is used`),
    color: read('color', parseColor, kDefaults.color,
      `six hex digits RRGGBB; ${colorText(kDefaults.color).slice(1)} is used`),
    background: read('background', parseColor, kDefaults.background,
      `six hex digits RRGGBB; ${colorText(kDefaults.background).slice(1)} is used`),
    enabled: read('enabled', flag, 1, '0 (off) or 1 (on); 1 is used'),
    frames: read('frames', parseWhole, null, 'a whole number of passes, 0 or more; the page runs on'),
    paused: read('paused', flag, 0, '0 or 1; 0 is used'),
    importMemory: read('importMemory', within(kImportMemoryMiB), kImportMemoryMiB[1],
      `the import's memory in MiB, a whole number from ${kImportMemoryMiB[0]} to ${kImportMemoryMiB[1]}; ` +
      `${kImportMemoryMiB[1]} is used`),
  };
  return { options, faults };
}

// The named model when the folder has it; otherwise the default, with a notice.
function modelToShow(requested, models, faults) {
  const wanted = upperCase(requested);
  if (models.some((model) => model.name === wanted)) {
    return requested;
  }
  const names = models.map((model) => model.file).join(', ');
  const fallback = models.some((model) => model.name === upperCase(kDefaults.model)) ? kDefaults.model : '';
  faults.push(`model=${requested}: a model of the page (${names}); ` +
    (fallback === '' ? 'none is loaded' : `${fallback} is used`));
  return fallback;
}

async function start() {
  const { options, faults } = readParameters(new URLSearchParams(location.search));
  importer.memoryMiB = options.importMemory;
  startImporter().catch(() => null);
  const identity = await call('start', { model: options.model });
  if (!identity.ok) {
    addNotice('page', 'Module', 'the module could not be loaded');
    return;
  }
  $('identity').textContent = `${identity.identifier} · ${identity.description}`;
  $('enabledLabel').textContent = identity.enableLabel;
  setBackground(options.background);
  await call('resize', { width: options.width, height: options.height });
  const model = modelToShow(options.model, state.view.models, faults);
  for (const fault of faults) {
    addNotice('page', 'Address', fault);
  }
  // The model comes as the host restores an instance: from a settings block.
  const block = settingsBlock(options.enabled, options.color, model);
  const result = await call('loadSettings', { bytes: block, check: false });
  showLoad(result.load);
  if (options.paused === 1 || options.frames !== null) {
    state.stopAfter = options.frames ?? 0;
  }
  wireControls();
  fitCanvas();
  clearCanvas();
  setRunning(state.stopAfter !== 0);
  document.body.dataset.passes = '0';
  document.body.dataset.ready = 'true';
  requestAnimationFrame(animationFrame);
}

// For tests and benchmarks: the passes shown so far, the time of each
// renderFrame call and of the worker's whole pass (with the picture), the
// animation frames' time stamps and this thread's work in each, each
// import's time in the import worker, how many passes each instance drew,
// how many passes are asked for and not shown yet, and the partner instance
// ended, as after a failure.
window.orxPage = {
  passTimes: () => [...state.passTimes],
  frameStamps: () => [...state.frameStamps],
  mainThreadTimes: () => [...state.workTimes],
  workerTimes: () => [...state.taskTimes],
  importTimes: () => [...state.importTimes],
  drawnBy: () => [...state.drawnBy],
  pending: () => state.requested - state.passes,
  settingsBlock: async () => [...(await act('saveSettings'))],
  endPartner: () => endPartner('asked to'),
};

wireDropping();
start().catch((error) => {
  addNotice('page', 'Page', String(error));
  throw error;
});

// The page's controls, wired to what they do: the panel's check box, colour
// and model list through the instance; the frame size, the background, the
// passes, the files, the downloads, the settings and the link; the keys; and
// model files chosen or dropped anywhere on the page, at any moment: those
// that come while the page is starting wait until it is ready.
import { copyLink, kLimits } from './address.js';
import { changed } from './changes.js';
import { $ } from './dom.js';
import { downloadModel, savePicture, saveTurn } from './downloads.js';
import { passesShown, step, togglePause } from './frames.js';
import { checkSimplifyFaces } from './importing.js';
import { act } from './instances.js';
import { addModelFiles, fitModel, forgetModels, loadAction, removeModel } from './models.js';
import { addNotice, clearNotices, dismissNewest } from './notices.js';
import { describeCanvas, modelIndex, shownView } from './panel.js';
import { clearCanvas, fitCanvas, setBackgroundColor } from './picture.js';
import { restoreSettings, saveSettings } from './settings.js';
import { parseColor, parseWhole } from './text.js';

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
    sizes[name] = value ?? shownView()[name];
    if (fault !== null) {
      addNotice('page', 'Size', `${$(name).value === '' ? 'No ' + name : $(name).value}: ${fault}; ` +
        `${sizes[name]} is used`);
    }
  }
  await act('resize', sizes);
  event.target.value = shownView()[event.target.id];
  fitCanvas();
}

function colorFromText(input, use) {
  const rgb = parseColor(input.value);
  if (rgb === null) {
    clearNotices();
    addNotice('page', 'Colour', `"${input.value}" is not a colour: six hex digits RRGGBB, as ff8000, or three, as f80`);
    return;
  }
  use(rgb);
}

function chooseColor(rgb) {
  act('chooseColor', rgb);
}

// Before the first pass the canvas shows the background at once.
export function setBackground(rgb) {
  setBackgroundColor(rgb);
  if (passesShown() === 0) {
    clearCanvas();
  }
  describeCanvas();
  changed();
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
    if (dismissNewest()) {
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

// The files chosen or dropped so far that wait for the page to be ready,
// each set in the order it came.
let ready = false;
const waiting = [];
// The sets of files taken, one after another: each once the one before is
// in; one that fails says so, and the next is taken all the same.
let taking = Promise.resolve();

function take(files) {
  taking = taking.then(() => addModelFiles(files)).catch((error) => {
    addNotice('page', 'Page', `the files could not be taken: ${error?.message ?? error}`);
  });
  return taking;
}

function takeFiles(files) {
  if (files.length === 0) {
    return;
  }
  if (ready) {
    take(files);
  } else {
    waiting.push(files);
  }
}

// The files a file input holds, taken out of it, so that the same file
// chosen again is a change again.
function takeChosen(input) {
  const files = [...input.files];
  input.value = '';
  return files;
}

function whenChosen(id, take) {
  $(id).addEventListener('change', (event) => take(takeChosen(event.target)));
  // Chosen before this listener was there: taken all the same.
  take(takeChosen($(id)));
}

export function wireControls() {
  $('enabled').addEventListener('change', (event) => act('setEnabled', event.target.checked));
  $('color').addEventListener('input', (event) => chooseColor(parseColor(event.target.value)));
  $('colorText').addEventListener('change', (event) => colorFromText(event.target, chooseColor));
  $('model').addEventListener('change', (event) => loadAction('chooseModel', modelIndex(event.target.value)));
  $('removeModel').addEventListener('click', removeModel);
  $('forgetModels').addEventListener('click', forgetModels);
  for (const id of ['width', 'height']) {
    $(id).addEventListener('change', resizeFromControls);
  }
  $('background').addEventListener('input', (event) => setBackground(parseColor(event.target.value)));
  $('backgroundText').addEventListener('change', (event) => colorFromText(event.target, setBackground));
  $('pause').addEventListener('click', togglePause);
  $('step').addEventListener('click', step);
  $('upAxis').addEventListener('change', changed);
  $('simplifyFaces').addEventListener('change', () => {
    clearNotices();
    checkSimplifyFaces();
    changed();
  });
  $('savePicture').addEventListener('click', savePicture);
  $('downloadModel').addEventListener('click', downloadModel);
  $('saveTurn').addEventListener('click', saveTurn);
  $('fitModel').addEventListener('click', fitModel);
  $('saveSettings').addEventListener('click', saveSettings);
  whenChosen('loadSettings', ([file]) => file && restoreSettings(file));
  $('copyLink').addEventListener('click', copyLink);
  document.addEventListener('keydown', onKey);
  new ResizeObserver(fitCanvas).observe($('view'));
  window.addEventListener('resize', fitCanvas);
}

// Model files, from the first moment: dropped before this script ran (held
// by the page's inline script), chosen before, or chosen or dropped later;
// none is opened in place of the page.
export function wireIntake() {
  takeFiles(window.orxEarlyDrops?.() ?? []);
  whenChosen('openModels', takeFiles);
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    takeFiles([...event.dataTransfer.files]);
  });
}

// The page is ready: the files that waited are taken, in the order they
// came, before any that come from now on.
export async function takeWaitingFiles() {
  ready = true;
  for (const files of waiting.splice(0)) {
    take(files);
  }
  await taking;
}

// The page's controls, wired to what they do: the panel's check box, colour
// and model list through the instance; the frame size, the background, the
// passes, the files, the downloads and the settings; the keys; and files
// dropped anywhere on the page.
import { kLimits } from './address.js';
import { changed } from './changes.js';
import { $ } from './dom.js';
import { downloadModel, savePicture, saveTurn } from './downloads.js';
import { passesShown, step, togglePause } from './frames.js';
import { act } from './instances.js';
import { addModelFiles, fitModel, loadAction, removeModel } from './models.js';
import { addNotice, clearNotices, dismissNewest } from './notices.js';
import { describeCanvas, shownView } from './panel.js';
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
    addNotice('page', 'Colour', `"${input.value}" is not a colour: six hex digits RRGGBB, as ff8000`);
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

export function wireControls() {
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
export function wireDropping() {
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

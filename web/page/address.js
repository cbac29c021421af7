// The address's parameters: read once at the start, each as given or its
// default with a notice that names it and what it may be; and followed
// afterwards (history.replaceState), so that a reload shows the same and
// Copy link puts it on the clipboard, saying what it carries. A model opened
// from the person's computer travels as its name only: it shows where the
// browser keeps it, and the page says so.
//
// model=NAME (a model of the list, by its file's name), width, height,
// color=RRGGBB, background=RRGGBB, enabled=0, frames=N (stop after N
// passes), paused=1 (stop after `frames` passes, at once without),
// importMemory=MiB (the import worker's most), up=x|y|z and faces=N (the
// import's up axis and the faces it simplifies to).
import { $ } from './dom.js';
import { isRunning, passesStopAfter } from './frames.js';
import { importChoices, importMemory, kImportMemoryMiB, kSimplifyFaces } from './importing.js';
import { call } from './instances.js';
import { keeping } from './kept.js';
import { addNotice, clearNotices } from './notices.js';
import { passesToShow, shownModel, shownView } from './panel.js';
import { backgroundColor } from './picture.js';
import { colorText, grouped, parseColor, parseWhole } from './text.js';

const kDefaults = { model: 'castle.asc', width: 640, height: 480, color: 0x00ff00, background: 0x000000 };
export const kLimits = { width: [320, 1920], height: [200, 1080] };

// Each parameter as given, or its default with a fault that names it and
// what it may be.
export function readParameters(params) {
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
      `six hex digits RRGGBB or three RGB; ${colorText(kDefaults.color).slice(1)} is used`),
    background: read('background', parseColor, kDefaults.background,
      `six hex digits RRGGBB or three RGB; ${colorText(kDefaults.background).slice(1)} is used`),
    enabled: read('enabled', flag, 1, '0 (off) or 1 (on); 1 is used'),
    frames: read('frames', parseWhole, null, 'a whole number of passes, 0 or more; the page runs on'),
    paused: read('paused', flag, 0, '0 or 1; 0 is used'),
    importMemory: read('importMemory', within(kImportMemoryMiB), kImportMemoryMiB[1],
      `the import's memory in MiB, a whole number from ${kImportMemoryMiB[0]} to ${kImportMemoryMiB[1]}; ` +
      `${kImportMemoryMiB[1]} is used`),
    up: read('up', (text) => (['x', 'y', 'z'].includes(text) ? text : null), '',
      'the import\'s up axis, x, y or z; the format\'s own is used'),
    faces: read('faces', within(kSimplifyFaces), null,
      `the faces the import simplifies to, a whole number from ${grouped(kSimplifyFaces[0])} to ` +
      `${grouped(kSimplifyFaces[1])}; every face is kept`),
  };
  return { options, faults };
}

// The named model when the panel's list has it; otherwise the default, with
// a fault. The list's names are the instance's, as its panel spells them.
export async function modelToShow(requested, faults) {
  const { models } = shownView();
  const [wanted, fallbackName] = await call('listNames', [requested, kDefaults.model]);
  if (models.some((model) => model.name === wanted)) {
    return requested;
  }
  const names = models.map((model) => model.file).join(', ');
  const fallback = models.some((model) => model.name === fallbackName) ? kDefaults.model : '';
  faults.push(`model=${requested}: a model of the page (${names}); ` +
    (fallback === '' ? 'none is loaded' : `${fallback} is used`));
  return fallback;
}

// The address's parameters for what the page shows now.
function currentParameters(view, model) {
  const params = new URLSearchParams();
  if (model !== null && model.file !== null) {
    params.set('model', model.file);
  }
  params.set('width', view.width);
  params.set('height', view.height);
  params.set('color', colorText(view.color).slice(1));
  params.set('background', colorText(backgroundColor()).slice(1));
  if (!view.enabled) {
    params.set('enabled', '0');
  }
  if (!isRunning()) {
    params.set('paused', '1');
    params.set('frames', String(passesToShow()));
  } else if (passesStopAfter() !== null) {
    params.set('frames', String(passesStopAfter()));
  }
  if (importMemory() !== kImportMemoryMiB[1]) {
    params.set('importMemory', String(importMemory()));
  }
  const { up, faces } = importChoices();
  if (up !== '') {
    params.set('up', up);
  }
  if (faces !== null) {
    params.set('faces', String(faces));
  }
  return params;
}

// Whether the browser keeps the person's models, once that is known.
let kept = null;
keeping().then((state) => {
  kept = state.kept;
});

// A model of the person's travels as its name: it shows where the browser
// keeps it. Where nothing is kept, the link goes without it.
function travels(model) {
  return model !== null && (!model.opened || kept === true);
}

// The address of what the page shows now.
export function followInLink() {
  const view = shownView();
  if (view === null) {
    return;
  }
  const model = shownModel();
  const params = currentParameters(view, travels(model) ? model : null);
  const query = '?' + params;
  if (location.search !== query) {
    history.replaceState(null, '', query);
  }
  $('linkText').value = location.href;
  $('shareNote').textContent = shareNote(model);
}

function shareNote(model) {
  if (!model?.opened) {
    return '';
  }
  return travels(model)
    ? `${model.name} is yours: the link names it, and shows it in this browser only.`
    : `The link cannot carry ${model.name}, which was opened from this computer: ` +
      `it opens with ${kDefaults.model} instead.`;
}

// What a link carries, in words.
function carried(params) {
  const parts = [];
  if (params.has('model')) {
    parts.push(`model ${params.get('model')}`);
  }
  parts.push(`${params.get('width')} × ${params.get('height')}`,
    `colour #${params.get('color')} on #${params.get('background')}`);
  if (params.get('enabled') === '0') {
    parts.push('the effect off');
  }
  if (params.get('paused') === '1') {
    parts.push(`paused at frame ${params.get('frames')}`);
  } else if (params.has('frames')) {
    parts.push(`stopping at frame ${params.get('frames')}`);
  }
  if (params.has('importMemory')) {
    parts.push(`the import's memory ${params.get('importMemory')} MiB`);
  }
  if (params.has('up')) {
    parts.push(`imports with ${params.get('up').toUpperCase()} up`);
  }
  if (params.has('faces')) {
    parts.push(`simplified to ${grouped(Number(params.get('faces')))} faces`);
  }
  return parts.join(', ');
}

// The link to this view onto the clipboard, saying what it carries and that
// a model of the person's does not travel in it; where the browser lets
// nothing be copied, the link is shown to copy by hand.
export async function copyLink() {
  clearNotices();
  followInLink();
  const link = location.href;
  const what = carried(new URL(link).searchParams);
  const model = shownModel();
  const mine = model?.opened
    ? ` ${model.name} itself does not travel in it: a model you open stays on this computer.`
    : ' A model you open yourself does not travel in a link.';
  try {
    await navigator.clipboard.writeText(link);
    $('linkText').hidden = true;
    addNotice('saved', 'Link copied', `The link is on the clipboard: ${what}.${mine}`);
  } catch (error) {
    $('linkText').hidden = false;
    $('linkText').select();
    addNotice('page', 'Not copied', `The browser let nothing be copied (${error?.message ?? error}): ` +
      `the link is in the field beside the button, selected. It carries ${what}.${mine}`);
  }
}

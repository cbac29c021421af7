// The address's parameters: read once at the start, each as given or its
// default with a notice that names it and what it may be; and followed
// afterwards (history.replaceState), so that the address can be shared and,
// opened again, shows the same picture. A model opened from the user's
// computer cannot travel in it, and the page says so.
//
// model=NAME (a file of the page's models/ folder), width, height,
// color=RRGGBB, background=RRGGBB, enabled=0, frames=N (stop after N
// passes), paused=1 (stop after `frames` passes, at once without),
// importMemory=MiB (the import worker's most).
import { $ } from './dom.js';
import { isRunning, passesStopAfter } from './frames.js';
import { importMemory, kImportMemoryMiB } from './importing.js';
import { call } from './instances.js';
import { passesToShow, shownModel, shownView } from './panel.js';
import { backgroundColor } from './picture.js';
import { colorText, parseColor, parseWhole } from './text.js';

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

// The address of what the page shows now.
export function followInLink() {
  const view = shownView();
  if (view === null) {
    return;
  }
  const model = shownModel();
  const params = new URLSearchParams();
  if (model !== null && !model.opened && model.file !== null) {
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

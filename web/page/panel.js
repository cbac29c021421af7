// The instance's configuration panel as the page shows it: the view of it
// that the effect's worker sends after every action (check box, colour,
// model list and selection, frame size), the model shown, and how far that
// model has turned since it was loaded.
import { changed } from './changes.js';
import { $, showValue } from './dom.js';
import { backgroundColor, canvas, sizeCanvas } from './picture.js';
import { colorText } from './text.js';

let view = null;
// The passes shown since the model of the worker's latest load (`counted`)
// was loaded, and those of them that turned it.
let counted = -1;
let passes = 0;
let turns = 0;

export function shownView() {
  return view;
}

export function shownModel() {
  return view !== null && view.selected >= 0 ? view.models[view.selected] : null;
}

function countFrom(loads) {
  if (loads !== counted) {
    counted = loads;
    passes = 0;
    turns = 0;
  }
}

// A pass shown: it turned the model of that load, or not (the effect off).
export function countPass(loads, turned) {
  countFrom(loads);
  passes += 1;
  turns += turned ? 1 : 0;
}

// A pass whose picture never came: the instances turned for it all the same.
export function countLostPass() {
  countPass(view.loads, view.enabled);
}

// The passes a link must run to show the same picture: the turns since the
// model was loaded. With the effect off and the model not turned yet, the
// passes shown since, which a link opening with the effect off runs alike.
export function passesToShow() {
  return !view.enabled && turns === 0 ? passes : turns;
}

export function describeCanvas() {
  const model = shownModel();
  const what = model === null ? 'no model' : model.name;
  const drawn = view?.enabled ? `drawn in ${colorText(view.color)}` : 'effect off';
  canvas.setAttribute('aria-label',
    `The effect's picture, ${canvas.width} × ${canvas.height}: ${what}, ${drawn}, ` +
    `on ${colorText(backgroundColor())}`);
}

// The list's entries in two groups, each in the panel's order: the bundled
// models, then the person's.
const kGroups = [
  { label: 'Bundled', opened: false },
  { label: 'Yours', opened: true },
];

function showList(select, models) {
  const groups = kGroups.map(({ label, opened }) => ({ label, names: models.filter((m) => m.opened === opened).map((m) => m.name) }))
    .filter((group) => group.names.length > 0);
  const shape = JSON.stringify(groups);
  if (select.dataset.shape !== shape) {
    select.dataset.shape = shape;
    select.replaceChildren(...groups.map(({ label, names }) => {
      const group = document.createElement('optgroup');
      group.label = label;
      group.append(...names.map((name) => new Option(name, name)));
      return group;
    }));
  }
}

// The panel's index of a list entry.
export function modelIndex(name) {
  return view.models.findIndex((model) => model.name === name);
}

// The page's controls show what the panel shows.
export function showPanel(shown) {
  view = shown;
  countFrom(view.loads);
  $('enabled').checked = view.enabled;
  const select = $('model');
  showList(select, view.models);
  const model = shownModel();
  select.value = model?.name ?? '';
  select.title = model?.name ?? '';
  $('removeModel').disabled = !model?.opened;
  $('forgetModels').disabled = !view.models.some((each) => each.opened);
  $('downloadModel').disabled = model === null;
  $('fitModel').disabled = model === null;
  $('color').value = colorText(view.color);
  showValue('colorText', colorText(view.color));
  sizeCanvas(view.width, view.height);
  showValue('width', view.width);
  showValue('height', view.height);
  describeCanvas();
  changed();
}

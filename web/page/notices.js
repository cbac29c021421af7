// What the page tells the user: the notices under the picture (an aria-live
// list, newest first, each with a close button) and the progress bar of a
// long read, load, import or GIF.
import { $ } from './dom.js';
import { megabytes } from './text.js';

const kNotices = 8;

function dismiss(item) {
  const next = item.nextElementSibling ?? item.previousElementSibling;
  const hadFocus = item.contains(document.activeElement);
  item.remove();
  if (hadFocus) {
    (next?.querySelector('button') ?? $('frame')).focus();
  }
}

export function addNotice(kind, caption, text) {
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

export function clearNotices() {
  $('notices').replaceChildren();
}

// Esc closes the newest notice; false when there is none.
export function dismissNewest() {
  const newest = $('notices').firstElementChild;
  if (newest) {
    dismiss(newest);
  }
  return newest !== null;
}

function showProgressBar(max, value, text) {
  $('progress').hidden = false;
  $('progressBar').max = max;
  $('progressBar').value = value;
  $('progressText').textContent = text;
}

// A large file read or loaded by the effect's worker.
export function showProgress({ name, stage, done, total }) {
  const verb = stage === 'reading' ? 'Reading' : 'Loading';
  showProgressBar(total, done, `${verb} ${name}: ${megabytes(done)} of ${megabytes(total)}`);
}

export function showImportProgress({ name, stage, percent }) {
  showProgressBar(100, percent, `Importing ${name}: ${stage}, ${percent} %`);
}

export function showGifProgress(name, { done, total }) {
  showProgressBar(total, done, `Making ${name}: frame ${done} of ${total}`);
}

export function hideProgress() {
  $('progress').hidden = true;
}

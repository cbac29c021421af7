// What the page tells the user: the notices under the picture (an aria-live
// list, newest first, each with a close button), the history of every
// import's report, and the progress bar of a long read, load, import or GIF,
// whose stages are announced politely.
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

// Where a message's detail begins: its second line, or else, for the
// import's messages (`bracketed`), the group in brackets they end with, the
// reader's own words ('open Box.gltf together with Box0.bin (assimp cannot
// read it: "...")'); -1 for none.
function detailStart(text, bracketed) {
  const line = text.indexOf('\n');
  if (line >= 0 || !bracketed || !text.endsWith(')')) {
    return line;
  }
  let depth = 0;
  for (let at = text.length - 1; at > 0; --at) {
    depth += text[at] === ')' ? 1 : text[at] === '(' ? -1 : 0;
    if (depth === 0) {
      return text[at - 1] === ' ' ? at : -1;
    }
  }
  return -1;
}

// A message's text: the plain sentence first, its detail after it, smaller
// and on a line of its own; the text itself stays whole.
function messageText(text, bracketed) {
  const body = document.createElement('span');
  const at = detailStart(text, bracketed);
  if (at < 0) {
    body.textContent = text;
    return body;
  }
  const detail = document.createElement('small');
  detail.textContent = text.slice(at);
  detail.classList.toggle('below', text[at] !== '\n');
  body.append(text.slice(0, at), detail);
  return body;
}

// An import's message (kind 'import') shows the reader's words as detail.
function noticeItem(kind, caption, text) {
  const item = document.createElement('li');
  item.dataset.kind = kind;
  const title = document.createElement('b');
  title.textContent = caption;
  item.append(title, messageText(text, kind === 'import'));
  return item;
}

export function addNotice(kind, caption, text) {
  const list = $('notices');
  const item = noticeItem(kind, caption, text);
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = '×';
  close.setAttribute('aria-label', `Dismiss: ${caption}`);
  close.addEventListener('click', () => dismiss(item));
  item.append(close);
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

// Every import's report or message, kept for the page's life in a folded
// list, oldest first: notices come and go, these stay.
export function keepReport(kind, caption, text) {
  const list = $('reportList');
  list.append(noticeItem(kind, caption, text));
  $('reportCount').textContent = String(list.children.length);
}

// The bar moves at every step; what is said aloud only when the stage does.
function say(text) {
  if ($('progressSaid').textContent !== text) {
    $('progressSaid').textContent = text;
  }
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
  say(`${verb} ${name}`);
}

export function showImportProgress({ name, stage, percent }) {
  showProgressBar(100, percent, `Importing ${name}: ${stage}, ${percent} %`);
  say(`Importing ${name}: ${stage}`);
}

export function showGifProgress(name, { done, total }) {
  showProgressBar(total, done, `Making ${name}: frame ${done} of ${total}`);
  say(`Making ${name}`);
}

export function hideProgress() {
  if (!$('progress').hidden) {
    say('Done');
  }
  $('progress').hidden = true;
}

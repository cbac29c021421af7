// The person's models, kept in the browser's own storage (IndexedDB, which
// a page opened from a file:// address has too, in Chromium) so that they
// are back after a reload, a followed link or a new visit, until they are
// removed. Each is kept under its name in the model folder, as the bytes the
// effect reads. Where the browser keeps nothing (storage refused, or full),
// the page works on without it and says so.
import { addNotice } from './notices.js';
import { sizeText } from './text.js';

const kDatabase = 'orx-page';
const kStore = 'models';

// A promise of the database, or of null when the browser refuses one.
let database = null;
// Why nothing is kept, once that is known; null while keeping works.
let refused = null;

function done(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// A transaction's end: its error, or an abort (as when the storage is full).
function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('the browser stopped it'));
  });
}

function why(error) {
  if (error?.name === 'QuotaExceededError') {
    return 'the browser\'s storage for this page is full';
  }
  return location.protocol === 'file:'
    ? 'this browser keeps nothing for a page opened from a file'
    : `the browser refused its storage (${error?.message || error?.name || error})`;
}

function openDatabase() {
  if (database === null) {
    database = (async () => {
      const opening = indexedDB.open(kDatabase, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(kStore);
      return await done(opening);
    })().catch((error) => {
      refused = why(error);
      return null;
    });
  }
  return database;
}

async function change(work) {
  const db = await openDatabase();
  if (db === null) {
    return false;
  }
  const transaction = db.transaction(kStore, 'readwrite');
  work(transaction.objectStore(kStore));
  await finished(transaction);
  return true;
}

// Whether models are kept, and if not why: { kept, why }.
export async function keeping() {
  await openDatabase();
  return { kept: refused === null, why: refused };
}

// The kept models, [{ name, blob }], in the order of their names.
export async function keptModels() {
  const db = await openDatabase();
  if (db === null) {
    return [];
  }
  try {
    const store = db.transaction(kStore).objectStore(kStore);
    const [names, blobs] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    return names.map((name, i) => ({ name, blob: blobs[i] }));
  } catch (error) {
    addNotice('page', 'Not kept', `Your models could not be read back: ${why(error)}.`);
    return [];
  }
}

// Keepings under way, for tests: a reload before they end would lose them.
let underWay = 0;

export function keepsUnderWay() {
  return underWay;
}

// Keeps models ([{ stored, listed, blob }]) under their folder names, counted
// as under way from the call on. Every put is asked for at once, so that each
// comes before a removal asked for later (the browser runs them in order).
export async function keepModels(models) {
  underWay += 1;
  try {
    await Promise.all(models.map(({ stored, listed, blob }) => keepModel(stored, listed, blob)));
  } finally {
    underWay -= 1;
  }
}

// Keeps a model under its folder name; a notice naming it as the list does
// (`listed`) when it cannot be, and the page goes on with the model until it
// is closed.
async function keepModel(name, listed, blob) {
  let fault;
  try {
    if (await change((store) => store.put(blob, name))) {
      return;
    }
    fault = refused;
  } catch (error) {
    fault = why(error);
  }
  addNotice('page', 'Not kept', `${listed} (${sizeText(blob.size)}) stays only until the page is closed: ${fault}.`);
}

// A kept model under a new name, as when its old one was taken.
export async function renameKept(from, to, blob) {
  await change((store) => {
    store.delete(from);
    store.put(blob, to);
  }).catch(() => false);
}

export async function forgetKept(names) {
  await change((store) => names.forEach((name) => store.delete(name))).catch(() => false);
}

// Every kept entry, those that could not be read back among them.
export async function forgetEveryKept() {
  await change((store) => store.clear()).catch(() => false);
}

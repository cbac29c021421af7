// The module and its effect instance live in a worker (page_worker.js). A
// second worker holds a second instance, the partner, which every action on
// the instance reaches too, in the same order. A large model's pass takes
// longer than a display frame, so the two take turns (frames.js): a pass is
// drawn by whichever is free, and the other turns its model for that pass
// without a framebuffer, which leaves its instance where the drawn pass
// would. Only the first instance's panel and message boxes are shown; a
// partner that fails or shows another panel is ended, and the first draws
// every pass.
import { addNotice, hideProgress, showProgress } from './notices.js';
import { showPanel } from './panel.js';
import { startWorker } from './workers.js';

// The actions that only read from the instance; the partner gets every other
// one too, so that a new action reaches both unless it is listed here.
const kReadOnly = new Set(['saveSettings', 'modelFile', 'listNames', 'hostNameNotices']);

function effectWorker(onFailure) {
  const target = { worker: startWorker('page_worker.js'), waiting: new Map(), nextCall: 0, onProgress: null };
  target.worker.onmessage = ({ data }) => {
    if (data.progress) {
      target.onProgress?.(data.progress);
      return;
    }
    const waiter = target.waiting.get(data.id);
    target.waiting.delete(data.id);
    if (waiter === undefined || data.error) {
      (waiter?.fail ?? onFailure)(new Error(data.error ?? 'a reply nobody asked for'));
      return;
    }
    waiter.done(data);
  };
  target.worker.onerror = (event) => onFailure(new Error(event.message));
  return target;
}

const primary = effectWorker((error) => addNotice('page', 'Page', `the module's worker failed: ${error.message}`));
primary.onProgress = showProgress;
let partner = effectWorker((error) => endPartner(error.message));
// The instances there are: the first, then its partner while it lasts. One
// array, read at every animation frame, and replaced when the partner ends.
let live = Object.freeze([primary, partner]);
// Actions under way: no pass is asked for meanwhile.
let acting = 0;

export function instances() {
  return live;
}

// 0 for the first instance, 1 for its partner.
export function instanceIndex(target) {
  return target === primary ? 0 : 1;
}

export function isPartner(target) {
  return target === partner;
}

// What the worker did: its whole reply. A call on a partner that is ended
// fails with `ended` set.
export function send(target, op, args, transfer = []) {
  const id = target.nextCall++;
  target.worker.postMessage({ id, op, args }, transfer);
  return new Promise((done, fail) => target.waiting.set(id, { done, fail }));
}

// A message that wants no reply, unless it fails.
export function post(target, op) {
  target.worker.postMessage({ op });
}

export function endPartner(why) {
  if (partner === null) {
    return;
  }
  console.warn(`the second instance is ended: ${why}`);
  const ended = partner;
  partner = null;
  live = Object.freeze([primary]);
  ended.worker.terminate();
  // Its calls under way will not be answered; passes among them were turned
  // for by the first instance.
  for (const { fail } of ended.waiting.values()) {
    fail(Object.assign(new Error(why), { ended: true }));
  }
  ended.waiting.clear();
}

// What the instance did, as a promise of its result; the panel's view and
// the message boxes come along and are shown first. An action on the
// partner goes first, before a transfer empties the arguments.
export function call(op, args, transfer = []) {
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

// While `run` works, no pass is asked for.
export async function withoutPasses(run) {
  acting += 1;
  try {
    return await run();
  } finally {
    acting -= 1;
  }
}

// A user's action on the instance: no pass starts while it runs.
export function act(op, args, transfer) {
  return withoutPasses(() => call(op, args, transfer));
}

export function actionsUnderWay() {
  return acting > 0;
}

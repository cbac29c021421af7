// Frame passes. The workers run the next passes while pictures wait for
// their animation frames: with passes longer than a frame they are never
// idle, and with short ones they stay a frame or two ahead, one pass a
// frame. Passes are numbered as they are asked for and shown in that order,
// whichever instance drew them.
import { changed } from './changes.js';
import { $ } from './dom.js';
import { actionsUnderWay, endPartner, instanceIndex, instances, isPartner, post, send } from './instances.js';
import { addNotice } from './notices.js';
import { countLostPass, countPass } from './panel.js';
import { backgroundColor, drawPicture } from './picture.js';

const kAhead = 2;
const kKeptTimes = 4096;

let running = true;
// Stop once this many passes are shown; null to run on.
let stopAfter = null;
// The passes asked for so far (each is under way, waiting or shown) and
// those shown.
let requested = 0;
let shown = 0;
// The pictures waiting for their animation frames (in the order of their
// passes), picture buffers to hand back for the passes after, and the passes
// under way in each instance.
const arrived = [];
const spares = [];
const underWay = new Map();
// The passes each instance drew: the first, its partner.
const drawnBy = [0, 0];
// For tests and benchmarks: each renderFrame call's time, the worker's
// whole pass with the picture, the animation frames' time stamps and this
// thread's work in each.
const times = { pass: [], task: [], frame: [], work: [] };
let lastReadout = 0;

function keep(list, value) {
  list.push(value);
  if (list.length > kKeptTimes) {
    list.shift();
  }
}

function passesOf(target) {
  if (!underWay.has(target)) {
    underWay.set(target, []);
  }
  return underWay.get(target);
}

function passesInFlight() {
  return instances().reduce((sum, target) => sum + passesOf(target).length, 0);
}

// A pass of an ended partner, or of an instance that failed, never shows:
// it arrives lost, and the instances turned for it all the same.
function requestPass() {
  const workers = instances();
  const drawer = workers.find((target) => passesOf(target).length === 0);
  const seq = requested++;
  const buffer = spares.pop() ?? null;
  const mine = passesOf(drawer);
  mine.push(seq);
  send(drawer, 'pass', { background: backgroundColor(), buffer }, buffer ? [buffer] : []).then(({ result }) => {
    mine.splice(mine.indexOf(seq), 1);
    arrive({ ...result, seq, by: instanceIndex(drawer) });
  }, (error) => {
    mine.splice(mine.indexOf(seq), 1);
    if (isPartner(drawer)) {
      endPartner(error.message);
    } else if (!error.ended) {
      addNotice('page', 'Page', `a frame pass failed: ${error.message}`);
    }
    arrive({ seq, lost: true });
  });
  for (const other of workers) {
    if (other !== drawer) {
      post(other, 'turn');
    }
  }
}

function arrive(picture) {
  const at = arrived.findIndex((waiting) => waiting.seq > picture.seq);
  arrived.splice(at < 0 ? arrived.length : at, 0, picture);
  askForPass();
}

function askForPass() {
  const workers = instances();
  while (!actionsUnderWay() && running && workers.some((target) => passesOf(target).length === 0) &&
      arrived.length + passesInFlight() < kAhead + workers.length - 1 &&
      (stopAfter === null || requested < stopAfter)) {
    requestPass();
  }
}

// The next pass in order, once it has come.
function nextArrived() {
  return arrived.length > 0 && arrived[0].seq === shown ? arrived.shift() : null;
}

function showArrived(picture, now) {
  shown += 1;
  if (picture.lost) {
    countLostPass();
  } else {
    drawPicture(picture);
    spares.push(picture.buffer);
    countPass(picture.loads, picture.turned);
    drawnBy[picture.by] += 1;
    keep(times.pass, picture.ms);
    keep(times.task, picture.taskMs);
    keep(times.frame, now);
  }
  document.body.dataset.passes = String(shown);
  if (stopAfter !== null && shown >= stopAfter) {
    setRunning(false);
  } else if (!running) {
    changed();
  }
}

function showReadout(now) {
  const stamps = times.frame;
  let recent = 0;
  while (recent < stamps.length && now - stamps[stamps.length - 1 - recent] <= 1000) {
    recent += 1;
  }
  const passTimes = times.pass.slice(-60);
  const mean = passTimes.reduce((sum, ms) => sum + ms, 0) / Math.max(passTimes.length, 1);
  $('fps').textContent = running ? String(recent) : '–';
  $('passTime').textContent = passTimes.length > 0 ? mean.toFixed(2) : '–';
  $('passCount').textContent = String(shown);
}

function animationFrame(now) {
  const start = performance.now();
  // One picture a frame, and every lost pass before it.
  for (let picture = nextArrived(); picture !== null; picture = picture.lost ? nextArrived() : null) {
    showArrived(picture, now);
  }
  askForPass();
  if (now - lastReadout > 250 || !running) {
    showReadout(now);
    lastReadout = now;
  }
  keep(times.work, performance.now() - start);
  requestAnimationFrame(animationFrame);
}

function setRunning(on) {
  running = on;
  // Only a frame pass draws, and every pass turns the model one degree.
  $('pausedNote').hidden = on;
  // One name, Pause, pressed while paused.
  $('pause').setAttribute('aria-pressed', String(!on));
  document.body.dataset.running = String(on);
  changed();
}

// The passes start: all of them, or `stop` (null to run on).
export function startPasses(stop) {
  stopAfter = stop;
  setRunning(stopAfter !== 0);
  document.body.dataset.passes = '0';
  document.body.dataset.ready = 'true';
  requestAnimationFrame(animationFrame);
}

export function togglePause() {
  stopAfter = null;
  setRunning(!running);
}

// One pass more, then stopped.
export function step() {
  setRunning(false);
  if (passesInFlight() === 0 && arrived.length === 0) {
    stopAfter = null;
    requestPass();
  }
}

export function isRunning() {
  return running;
}

export function passesStopAfter() {
  return stopAfter;
}

export function passesShown() {
  return shown;
}

// For tests and benchmarks: how many passes are asked for and not shown yet.
export function passesPending() {
  return requested - shown;
}

export function passesDrawnBy() {
  return [...drawnBy];
}

export function passTimes() {
  return { pass: [...times.pass], task: [...times.task], frame: [...times.frame], work: [...times.work] };
}

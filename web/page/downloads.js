// What the page hands out as files: the picture as a PNG, one whole turn as
// a GIF, the model shown, the settings block (settings.js); all through one
// queue of downloads.
import { $ } from './dom.js';
import { shownModelFile } from './models.js';
import { addNotice, clearNotices, hideProgress, showGifProgress } from './notices.js';
import { passesShown } from './frames.js';
import { shownModel, shownView } from './panel.js';
import { backgroundColor, canvas } from './picture.js';
import { savedSettings } from './settings.js';
import { baseName, grouped } from './text.js';
import { startWorker } from './workers.js';

// Chromium drops, without an error or an event, a download that a page starts
// less than a second after the tenth before it. The page keeps the start times
// of its last ten and holds a download back until it falls outside that
// window, so that saving again and again loses nothing. A held download is
// still within the click's user activation (five seconds).
const kDownloadBurst = 10;
const kDownloadWindowMs = 1200;
const downloadStarts = [];
let downloadsQueued = Promise.resolve();

export function download(bytes, name, type) {
  const started = downloadsQueued.then(async () => {
    if (downloadStarts.length === kDownloadBurst) {
      const wait = downloadStarts.shift() + kDownloadWindowMs - performance.now();
      if (wait > 0) {
        await new Promise((resolve) => setTimeout(resolve, wait));
      }
    }
    downloadStarts.push(performance.now());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });
  downloadsQueued = started;
  return started;
}

// The name a download goes by: the model shown's file without its extension.
export function fileStem() {
  const model = shownModel();
  return model?.file ? baseName(model.file) : '3d-orx';
}

// The canvas as it is at the click: its name and its notice say the same
// frame, whatever comes while the file is made.
export function savePicture() {
  clearNotices();
  const frame = passesShown();
  const name = `${fileStem()}-${frame}.png`;
  const size = `${canvas.width} × ${canvas.height}`;
  canvas.toBlob(async (blob) => {
    await download(blob, name, 'image/png');
    addNotice('saved', 'Saved', `${name}: the picture after frame ${frame}, ${size}`);
  }, 'image/png');
}

export async function downloadModel() {
  const file = await shownModelFile();
  if (file === null) {
    return;
  }
  await download(file.bytes, file.name, 'text/plain');
  addNotice('saved', 'Saved', `${file.name}: the model shown (${grouped(file.bytes.length)} bytes)`);
}

// As kwo-host render --frames 360 --out NAME.gif with the same model, size,
// colour and background: a fresh instance restored from the current settings
// block turns once, one degree a pass, in a worker of its own while the page
// keeps turning.
const kTurnFrames = 360;
const kGifDelay = 2;

function runGifWorker(job, name) {
  const maker = startWorker('gif_worker.js');
  return new Promise((done) => {
    maker.onmessage = ({ data }) => {
      if (data.progress) {
        showGifProgress(name, data.progress);
        return;
      }
      done(data);
    };
    maker.onerror = (event) => {
      event.preventDefault();
      done({ error: `its worker failed: ${event.message || 'it could not start'}` });
    };
    maker.postMessage(job);
  }).finally(() => maker.terminate());
}

export async function saveTurn() {
  const name = `${fileStem()}.gif`;
  clearNotices();
  $('saveTurn').disabled = true;
  try {
    const [{ bytes: block }, file] = await Promise.all([savedSettings(), shownModelFile()]);
    const { width, height } = shownView();
    const job = { model: file, block, width, height, background: backgroundColor(), frames: kTurnFrames, delay: kGifDelay };
    const result = await runGifWorker(job, name);
    hideProgress();
    if (result.error !== undefined) {
      addNotice('page', 'Not saved', `${name}: ${result.error}`);
      return;
    }
    await download(result.bytes, name, 'image/gif');
    addNotice('saved', 'Saved', `${name}: one whole turn, ${kTurnFrames} frames of ${width} × ${height} ` +
      `(${grouped(result.bytes.length)} bytes${result.colorCube ? ', colours reduced to a 6 × 6 × 6 cube' : ''})`);
  } finally {
    $('saveTurn').disabled = false;
  }
}

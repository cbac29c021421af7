// The page plays the host. The module and its effect instance live in a
// worker (page_worker.js), and a second instance in a second worker takes
// turns with it at the frame passes (page/instances.js, page/frames.js); the
// page sends them what the user does (page/controls.js), shows what the
// instance's configuration panel then shows (page/panel.js), and puts one
// picture a pass on the canvas. The address follows what it shows
// (page/address.js). This module starts it all from the address.
import { followChanges } from './page/changes.js';
import { followInLink, modelToShow, readParameters } from './page/address.js';
import { setBackground, takeWaitingFiles, wireControls, wireIntake } from './page/controls.js';
import { $ } from './page/dom.js';
import { passesDrawnBy, passesPending, passTimes, startPasses } from './page/frames.js';
import { importedTimes, setImportChoices, setImportMemory, startImporter } from './page/importing.js';
import { call, endPartner } from './page/instances.js';
import { keeping, keepsUnderWay, keptModels } from './page/kept.js';
import { bringBackKept, showLoad } from './page/models.js';
import { addNotice } from './page/notices.js';
import { clearCanvas, fitCanvas } from './page/picture.js';
import { savedSettings } from './page/settings.js';

async function start() {
  const { options, faults } = readParameters(new URLSearchParams(location.search));
  setImportMemory(options.importMemory);
  setImportChoices(options);
  startImporter().catch(() => null);
  // The person's models are known first: a name of theirs in the address is
  // never asked of the server.
  const kept = await keptModels();
  const identity = await call('start', { model: options.model, kept: kept.map(({ name }) => name) });
  if (!identity.ok) {
    addNotice('page', 'Module', 'the module could not be loaded');
    return;
  }
  $('identity').textContent = `${identity.identifier} · ${identity.description}`;
  $('enabledLabel').textContent = identity.enableLabel;
  setBackground(options.background);
  await call('resize', { width: options.width, height: options.height });
  await bringBackKept(kept);
  showKeeping(await keeping());
  const model = await modelToShow(options.model, faults);
  for (const fault of faults) {
    addNotice('page', 'Address', fault);
  }
  // The model comes as the host restores an instance: from a settings block.
  const fields = { enabled: options.enabled, color: options.color, model };
  const result = await call('loadSettings', { fields });
  showLoad(result.load);
  wireControls();
  fitCanvas();
  clearCanvas();
  startPasses(options.paused === 1 || options.frames !== null ? options.frames ?? 0 : null);
  await takeWaitingFiles();
}

// Whether the person's models stay, under their group of the list.
function showKeeping({ kept, why }) {
  $('keptNote').textContent = kept
    ? 'Kept in this browser until you remove them.'
    : `Kept only until the page is closed: ${why}.`;
  $('keptNote').classList.toggle('warn', !kept);
}

// For tests and benchmarks: the passes shown so far, the time of each
// renderFrame call and of the worker's whole pass (with the picture), the
// animation frames' time stamps and this thread's work in each, each
// import's time in the import worker, how many passes each instance drew,
// how many passes are asked for and not shown yet, the block Save settings
// would download, the partner instance ended, as after a failure, and how
// many keepings of models in the browser's storage are under way.
window.orxPage = {
  passTimes: () => passTimes().pass,
  frameStamps: () => passTimes().frame,
  mainThreadTimes: () => passTimes().work,
  workerTimes: () => passTimes().task,
  importTimes: importedTimes,
  drawnBy: passesDrawnBy,
  pending: passesPending,
  settingsBlock: async () => [...(await savedSettings()).bytes],
  endPartner: () => endPartner('asked to'),
  keepsUnderWay,
};

followChanges(followInLink);
wireIntake();
start().catch((error) => {
  addNotice('page', 'Page', String(error));
  throw error;
});

// The models of the effect's folder: what each load ended in, files opened
// or dropped (opened as they are, or imported), a model fitted to the frame,
// an opened file removed again.
import { $ } from './dom.js';
import {
  fileKinds, formatsTaken, importNotice, importOptions, recordImportTime, runImport, startImporter,
} from './importing.js';
import { act, withoutPasses } from './instances.js';
import { addNotice, clearNotices, hideProgress } from './notices.js';
import { shownModel, shownView } from './panel.js';
import { baseName, megabytes } from './text.js';

// What a load ended in, from what the reader printed: its counts or no mesh,
// with the file's name. A malformed file's message is the effect's own
// Warning box, shown as a notice already; the place where the reader stopped
// follows it.
export function showLoad(load) {
  if (load === null || load.name === null) {
    return;
  }
  $('readerFile').textContent = load.name;
  $('reader').textContent = load.lines.length > 0 ? load.lines.join('\n') : '(the reader printed nothing)';
  const failure = load.lines.find((line) => line.endsWith('Exitting...'));
  let vertices = 0;
  let faces = 0;
  let meshes = 0;
  for (const line of load.lines) {
    const count = /^Object has (\d+) (vertices|faces)$/.exec(line);
    if (count) {
      if (count[2] === 'vertices') {
        vertices += Number(count[1]);
        meshes += 1;
      } else {
        faces += Number(count[1]);
      }
    }
  }
  if (failure) {
    // The Warning box has the reader's words; this says where it stopped.
    if (load.stop) {
      addNotice('reader', 'Model reader',
        `${load.name} is malformed: the reader stops at ${load.stop.stop} with "${load.stop.failure}"`);
    }
    return;
  }
  if (meshes === 0) {
    addNotice('reader', 'Model reader', `${load.name}: nothing to draw (no mesh)`);
  } else {
    addNotice('loaded', 'Loaded', `${load.name}: ${vertices} vertices, ${faces} faces`);
  }
}

// An action that may load a model: the notices of the one before go.
export async function loadAction(op, args) {
  clearNotices();
  const result = await act(op, args);
  showLoad(result.load ?? null);
  return result;
}

function notAModel(name) {
  addNotice('page', 'Not opened', `${name}: not a model file; ${formatsTaken()}`);
}

// Opened or dropped files: .asc files join the model folder as they are;
// each file the import reads is imported with all the other files beside it
// (a glTF's .bin, an OBJ's .mtl) and joins it as NAME.asc; anything else
// alone is refused, naming what the page takes. The last model added is
// shown. Without the import, the effect's worker takes every file and keeps
// those its panel lists.
export async function addModelFiles(files) {
  if (files.length === 0) {
    return;
  }
  clearNotices();
  await withoutPasses(() => startImporter().catch(() => null));
  const kinds = await fileKinds(files.map((file) => file.name));
  const kindOf = new Map(files.map((file, i) => [file, kinds === null ? 'asc' : kinds[i]]));
  const models = files.filter((file) => kindOf.get(file) === 'import');
  const ascFiles = files.filter((file) => kindOf.get(file) === 'asc');
  if (models.length === 0) {
    for (const file of files.filter((each) => kindOf.get(each) === '')) {
      notAModel(file.name);
    }
  }
  if (ascFiles.length > 0) {
    const result = await act('addFiles', ascFiles);
    for (const { name } of result.refused.filter((refusal) => refusal.unlisted)) {
      notAModel(name);
    }
    for (const { name, why } of result.refused.filter((refusal) => !refusal.unlisted)) {
      addNotice('page', 'Not opened', `${name}: ${why}`);
    }
    showLoad(result.load);
  }
  if (models.length > 0) {
    const all = await Promise.all(files.filter((file) => !ascFiles.includes(file))
      .map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
    for (const model of models) {
      await importModel(all, model.name);
    }
  }
}

// The effect keeps turning while the import works.
async function importModel(files, main) {
  const result = await runImport(files, main, importOptions(shownView()));
  hideProgress();
  if (result.error !== undefined) {
    addNotice('import', 'Not imported', result.error);
    return;
  }
  importNotice(result);
  recordImportTime(result.ms);
  const added = await act('addModel', { name: result.name, bytes: result.bytes }, [result.bytes.buffer]);
  showLoad(added.load);
}

// The file of the model shown, for an action that starts by clearing the
// notices of the one before; null when no model is shown.
export async function shownModelFile() {
  const model = shownModel();
  if (model === null) {
    return null;
  }
  clearNotices();
  return act('modelFile', model.name);
}

// The model shown, through the import as kwo-host import NAME.asc takes it:
// centred and scaled to the frame, joining the list as NAME-fitted.asc.
export async function fitModel() {
  const file = await shownModelFile();
  if (file === null) {
    return;
  }
  const result = await runImport([{ name: file.name, bytes: file.bytes }], file.name, importOptions(shownView()));
  hideProgress();
  if (result.error !== undefined) {
    addNotice('import', 'Not fitted', result.error);
    return;
  }
  result.name = `${baseName(file.name)}-fitted.asc`;
  importNotice(result);
  const added = await act('addModel', { name: result.name, bytes: result.bytes }, [result.bytes.buffer]);
  showLoad(added.load);
}

export async function removeModel() {
  const model = shownModel();
  if (model === null || !model.opened) {
    return;
  }
  clearNotices();
  const result = await act('removeModel', model.name);
  if (result.removed !== null) {
    addNotice('page', 'Removed', `${result.removed}: ${megabytes(result.bytes)} given back`);
  }
  showLoad(result.load);
}

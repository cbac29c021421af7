// The models of the effect's folder: what each load ended in, files opened
// or dropped (opened as they are, or imported), a model fitted to the frame,
// the person's models kept in the browser and brought back, removed and
// forgotten. Nothing the person brings replaces a model: a name the list
// has already is given a number (NAME-2.ASC), and the bundled models stay.
import { $ } from './dom.js';
import {
  failedImport, fileKinds, formatsTaken, importNotice, importOptions, recordImportTime, runImport, startImporter,
} from './importing.js';
import { act, withoutPasses } from './instances.js';
import { forgetEveryKept, forgetKept, keepModels, keeping, renameKept } from './kept.js';
import { addNotice, clearNotices, hideProgress } from './notices.js';
import { shownModel, shownView } from './panel.js';
import { baseName, grouped, sizeText } from './text.js';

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
      addNotice('reader', 'Model file',
        `${load.name} is malformed: the reader stops at ${load.stop.stop} with "${load.stop.failure}"`);
    }
    return;
  }
  if (meshes === 0) {
    addNotice('reader', 'Model file', `${load.name}: nothing to draw (no mesh)`);
  } else {
    addNotice('loaded', 'Loaded', `${load.name}: ${grouped(vertices)} vertices, ${grouped(faces)} faces`);
  }
}

// An action that may load a model: the notices of the one before go.
export async function loadAction(op, args) {
  clearNotices();
  const result = await act(op, args);
  showLoad(result.load ?? null);
  return result;
}

// An opened file the host could not open by its name: the page reads it
// all the same, and says so.
async function warnOfHostNames(names) {
  if (names.length === 0) {
    return;
  }
  for (const notice of await act('hostNameNotices', names)) {
    if (notice !== '') {
      addNotice('page', 'Name', notice);
    }
  }
}

function notAModel(name) {
  addNotice('page', 'Not opened', `${name}: not a model file; ${formatsTaken()}`);
}

// A file of the person's that joined the list under another name than its
// own, since the list had that one (`from` names the file it came from).
function sayRenamed(from, { wanted, listed }) {
  if (wanted !== listed) {
    const taken = shownView().models.find((model) => model.name === wanted);
    const whose = taken && !taken.opened ? ' (a bundled model)' : '';
    addNotice('page', 'Renamed', `${from}: the list has ${wanted}${whose} already, so this one is ${listed}`);
  }
}


// The person's models kept from an earlier visit (keptModels()), back in the
// list (none of them loaded). One whose name the list has by now is renamed,
// kept so; one that cannot be read back is left out, and the page says so.
export async function bringBackKept(kept) {
  if (kept.length === 0) {
    return;
  }
  const { added } = await act('addKept', kept);
  for (const [i, file] of added.entries()) {
    if (file.stored === null) {
      addNotice('page', 'Not kept', `${kept[i].name} could not be read back from this browser's storage (${file.why}).`);
    } else if (file.stored !== kept[i].name) {
      sayRenamed(kept[i].name, file);
      await renameKept(kept[i].name, file.stored, kept[i].blob);
    }
  }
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
    for (const file of result.added) {
      sayRenamed(file.name, file);
    }
    showLoad(result.load);
    await keepModels(result.added.map((file) => ({ ...file, blob: ascFiles[file.index] })));
    const refused = new Set(result.refused.map(({ name }) => name));
    await warnOfHostNames(ascFiles.map((file) => file.name).filter((name) => !refused.has(name)));
  }
  if (models.length > 0) {
    const options = importOptions(shownView());
    if (options === null) {
      return;
    }
    const all = await Promise.all(files.filter((file) => !ascFiles.includes(file))
      .map(async (file) => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
    for (const model of models) {
      await importModel(all, model.name, options);
    }
  }
}

// An imported or fitted model joins the list under a free name and is kept;
// its report names the file it became.
async function addImported(from, result) {
  const blob = new Blob([result.bytes]);
  const added = await act('addModel', { name: result.name, bytes: result.bytes }, [result.bytes.buffer]);
  importNotice({ ...result, name: added.stored });
  if (result.nameNote) {
    addNotice('imported', 'Renamed', result.nameNote);
  }
  sayRenamed(from, added);
  showLoad(added.load);
  await keepModels([{ ...added, blob }]);
}

// The effect keeps turning while the import works.
async function importModel(files, main, options) {
  const result = await runImport(files, main, options);
  hideProgress();
  if (result.error !== undefined) {
    failedImport('Not imported', result.error);
    return;
  }
  recordImportTime(result.ms);
  await addImported(main, result);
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

// The model shown, through the import as kwo-host import NAME.asc --fit WxH
// takes it: centred and scaled to the picture's size, joining the list as
// NAME-fitted.asc.
export async function fitModel() {
  const options = importOptions(shownView());
  const file = options === null ? null : await shownModelFile();
  if (file === null) {
    return;
  }
  const result = await runImport([{ name: file.name, bytes: file.bytes }], file.name, options);
  hideProgress();
  if (result.error !== undefined) {
    failedImport('Not fitted', result.error);
    return;
  }
  await addImported(file.name, { ...result, name: `${baseName(file.name)}-fitted.asc` });
}

async function sayRemoved({ listed, bytes }) {
  const where = (await keeping()).kept ? ', and from this browser\'s storage' : '';
  addNotice('page', 'Removed', `${listed.join(', ')}: ${sizeText(bytes)} given back${where}`);
}

// The person's model shown leaves the list and the browser's storage; a
// bundled model cannot.
export async function removeModel() {
  const model = shownModel();
  if (model === null || !model.opened) {
    return;
  }
  clearNotices();
  const result = await act('removeModel', model.name);
  if (result.removed !== null) {
    await forgetKept(result.removed);
    await sayRemoved(result);
  }
  showLoad(result.load);
}

// Every model of the person's, out of the list and the browser's storage.
export async function forgetModels() {
  clearNotices();
  const result = await act('forgetModels');
  await forgetEveryKept();
  if (result.removed.length === 0) {
    addNotice('page', 'Forgotten', 'You have no models of your own here.');
  } else {
    await sayRemoved(result);
  }
  showLoad(result.load);
}

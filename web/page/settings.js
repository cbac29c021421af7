// The settings block the host stores for the instance, saved to a file and
// restored from one. Its layout is the C++ codec's: the effect's worker makes
// and reads blocks through the module's bindings, and says what one holds.
import { download, fileStem } from './downloads.js';
import { act } from './instances.js';
import { showLoad } from './models.js';
import { addNotice, clearNotices } from './notices.js';
import { grouped, settingsText } from './text.js';

const kLargestSettingsBlock = 65536;

// The block Save settings downloads: its bytes and what it holds.
export function savedSettings() {
  return act('saveSettings');
}

export async function saveSettings() {
  clearNotices();
  const { bytes, settings } = await savedSettings();
  const name = `${fileStem()}.blk`;
  await download(bytes, name, 'application/octet-stream');
  addNotice('saved', 'Saved', `${name}: ${settingsText(settings)} (${bytes.length} bytes)`);
}

// The instance checks the block before it gets it; a faulty one changes
// nothing.
export async function restoreSettings(file) {
  clearNotices();
  if (file.size > kLargestSettingsBlock) {
    addNotice('page', 'Not restored', `${file.name}: it is ${grouped(file.size)} bytes long, far longer ` +
      'than a settings block. Nothing was changed.');
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const result = await act('loadSettings', { bytes });
  if (result.fault) {
    addNotice('page', 'Not restored', `${file.name}: ${result.fault}. Nothing was changed.`);
    return;
  }
  addNotice('saved', 'Restored', `${file.name}: ${settingsText(result.settings)}`);
  showLoad(result.load);
}

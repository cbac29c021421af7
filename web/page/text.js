// Words and numbers as the page reads and writes them.

export function colorText(rgb) {
  return '#' + rgb.toString(16).padStart(6, '0');
}

// "RRGGBB", "#RRGGBB" or "0xRRGGBB" as 0x00RRGGBB, and the short "RGB"
// as CSS reads it ("f80" is ff8800); null for anything else.
export function parseColor(text) {
  const match = /^(?:#|0x)?([0-9a-f]{6}|[0-9a-f]{3})$/i.exec(text.trim());
  if (!match) {
    return null;
  }
  const digits = match[1].length === 3 ? [...match[1]].map((digit) => digit + digit).join('') : match[1];
  return parseInt(digits, 16);
}

export function parseWhole(text) {
  return /^\d+$/.test(text.trim()) ? Number(text) : null;
}

// Digits in groups of three, as the import writes its counts: "69,451".
export function grouped(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, ',');
}

export function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
}

// A file's size as a person reads it: "3 KB" below a megabyte, "1.5 MB" above.
export function sizeText(bytes) {
  return bytes < 1024 * 1024 ? `${grouped(Math.max(1, Math.round(bytes / 1024)))} KB` : megabytes(bytes);
}

// A file's name without its extension.
export function baseName(file) {
  return file.replace(/\.[^.]*$/, '');
}

// What a settings block holds, as the effect's worker read it (its model
// named as the list shows it): "on, colour #00ff00, model CASTLE.ASC".
export function settingsText({ enabled, color, model }) {
  return `${enabled !== 0 ? 'on' : 'off'}, colour ${colorText(color & 0xffffff)}, ` +
    (model === '' ? 'no model' : `model ${model}`);
}

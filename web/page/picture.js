// The picture: the canvas the passes are shown on, its size in the window,
// and the background each pass is cleared to (a control of the page's own,
// not of the instance).
import { $, showValue } from './dom.js';
import { colorText } from './text.js';

// Room for a notice under the picture.
const kNoticeRoom = 56;

export const canvas = $('frame');
const context = canvas.getContext('2d', { alpha: false });
// Black until the address says otherwise (page.js).
let background = 0x000000;

export function backgroundColor() {
  return background;
}

// The colour and its two fields; the picture takes it at the next pass.
export function setBackgroundColor(rgb) {
  background = rgb;
  $('background').value = colorText(rgb);
  showValue('backgroundText', colorText(rgb));
}

export function clearCanvas() {
  context.fillStyle = colorText(background);
  context.fillRect(0, 0, canvas.width, canvas.height);
}

// A whole multiple of the framebuffer's pixels is taken when it fills at
// least this share of the room's scale; otherwise the room's scale itself.
const kWholeShare = 0.75;

// How large the picture is shown: whole multiples of the framebuffer's
// pixels where they fill the room, or the room's own scale (between two
// multiples, or smaller than the framebuffer, smoothed then).
function shownScale(scale) {
  const whole = Math.floor(scale);
  return whole >= 1 && whole >= kWholeShare * scale ? whole : scale;
}

// As large as the view has room for below the header, its real size shown.
export function fitCanvas() {
  const main = document.querySelector('main');
  const room = $('view').clientWidth - 2;
  const below = window.innerHeight - main.offsetTop - parseFloat(getComputedStyle(main).paddingTop);
  // The readout, a notice and the folded lists' titles below stay in view.
  const under = $('readout').offsetHeight +
    ['reports', 'readerOutput'].reduce((sum, id) => sum + $(id).querySelector('summary').offsetHeight + 8, 0);
  const height = Math.max(below - under - kNoticeRoom, 120);
  const scale = Math.min(room / canvas.width, height / canvas.height);
  const shown = shownScale(scale);
  const [width, tall] = [Math.floor(canvas.width * shown), Math.floor(canvas.height * shown)];
  canvas.style.width = `${width}px`;
  canvas.style.height = `${tall}px`;
  canvas.dataset.scale = String(shown);
  canvas.classList.toggle('smoothed', shown < 1);
  const times = Number.isInteger(shown) ? String(shown) : shown.toFixed(2);
  $('shownSize').textContent = `${canvas.width} × ${canvas.height}` + (shown === 1 ? '' : `, shown at ${times}×`);
}

// A new framebuffer size starts from the background.
export function sizeCanvas(width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    clearCanvas();
    fitCanvas();
  }
}

// A pass's picture, when it is the canvas's size (a resize may have come
// between).
export function drawPicture({ buffer, width, height }) {
  if (width === canvas.width && height === canvas.height) {
    context.putImageData(new ImageData(new Uint8ClampedArray(buffer), width, height), 0, 0);
  }
}

// The picture: the canvas the passes are shown on, its size in the window,
// and the background each pass is cleared to (a control of the page's own,
// not of the instance).
import { $, showValue } from './dom.js';
import { colorText } from './text.js';

// Room for the readout and a notice or two under the picture.
const kNoticeRoom = 96;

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

// As large as the view has room for below the header: whole multiples of
// the framebuffer's pixels, or smaller, smoothed, when even one is too large.
export function fitCanvas() {
  const main = document.querySelector('main');
  const room = $('view').clientWidth - 2;
  const below = window.innerHeight - main.offsetTop - parseFloat(getComputedStyle(main).paddingTop);
  const height = Math.max(below - $('readout').offsetHeight - kNoticeRoom, 120);
  const scale = Math.min(room / canvas.width, height / canvas.height);
  const shown = scale >= 1 ? Math.floor(scale) : scale;
  canvas.style.width = `${Math.floor(canvas.width * shown)}px`;
  canvas.style.height = `${Math.floor(canvas.height * shown)}px`;
  canvas.dataset.scale = String(shown);
  canvas.classList.toggle('smoothed', shown < 1);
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

// SPDX-License-Identifier: MIT
// The canvas: the picture at a whole scale, and full screen.
import {$} from './options.js';
import {recordFirstFrame} from './contract.js';

let ctx2d = null;
let image = null;

// Touch screens get the gamepad; the page then takes the whole screen.
export const touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
if (touchScreen) document.documentElement.classList.add('touch');

// The room the touch controls take: under the picture in portrait, on both
// sides in landscape (CSS px).
const PORTRAIT_CONTROLS = 250;
const LANDSCAPE_SIDE = 150;

// The picture at the largest whole multiple of 224 device pixels that fits,
// so every game pixel is the same number of screen pixels.
export function fitCanvas() {
  const canvas = $('view');
  const full = !!document.fullscreenElement;
  const vw = window.innerWidth, vh = window.innerHeight;
  let w, h;
  if (touchScreen) {
    const pad = 12;
    if (vw > vh) { w = vw - 2 * LANDSCAPE_SIDE - pad; h = vh - pad; }
    else { w = vw - pad; h = vh - PORTRAIT_CONTROLS - pad; }
  } else {
    w = $('stage').clientWidth || vw;
    h = full ? vh : Math.max(224, vh - 160);
  }
  const dpr = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.floor(Math.min(w, h) * dpr / 224 + 1e-6));
  const css = 224 * scale / dpr;
  canvas.style.width = css + 'px';
  canvas.style.height = css + 'px';
}

export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if ($('stage').requestFullscreen) $('stage').requestFullscreen();
}

export function present(rgba) {
  if (!ctx2d) { ctx2d = $('view').getContext('2d'); image = ctx2d.createImageData(224, 224); }
  image.data.set(rgba);
  ctx2d.putImageData(image, 0, 0);
  recordFirstFrame();
}

window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);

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

// The height really free for the picture on a desktop: below where it
// starts, above the page's buttons under it.
function freeHeight(vh) {
  const top = $('screen').getBoundingClientRect().top + window.scrollY;
  const controls = $('controls');
  const below = controls && !controls.hidden ? controls.offsetHeight + 16 : 8;
  return vh - top - below;
}

// The picture at the largest whole multiple of 224 device pixels that fits,
// so every game pixel is the same square of screen pixels. A CSS size
// alone cannot say it (the layout rounds to 1/64 px): the canvas holds the
// picture at device resolution, each game pixel drawn as scale x scale
// pixels, and a transform puts its pixels on the screen's one for one.
let scaleNow = 1;
export function fitCanvas() {
  const full = !!document.fullscreenElement;
  const vw = window.innerWidth, vh = window.innerHeight;
  let w, h;
  if (touchScreen) {
    const pad = 12;
    if (vw > vh) { w = vw - 2 * LANDSCAPE_SIDE - pad; h = vh - pad; }
    else { w = vw - pad; h = vh - PORTRAIT_CONTROLS - pad; }
  } else {
    w = Math.min($('stage').clientWidth || vw, document.documentElement.clientWidth);
    h = full ? vh : Math.max(224, freeHeight(vh));
  }
  const dpr = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.floor(Math.min(w, h) * dpr / 224 + 1e-6));
  const css = 224 * scale / dpr;
  const screen = $('screen');
  screen.style.width = css + 'px';
  screen.style.height = css + 'px';
  const canvas = $('view');
  canvas.style.width = 224 * scale + 'px';
  canvas.style.height = 224 * scale + 'px';
  placed = null;
  snapToDevicePixels();
  if (scale !== scaleNow || canvas.width !== 224 * scale) {
    scaleNow = scale;
    canvas.width = canvas.height = 224 * scale;
    ctx2d = null;
    if (image) drawScaled();
  }
}

export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if ($('stage').requestFullscreen) $('stage').requestFullscreen();
}

// The canvas is as many CSS px as it has device pixels, scaled by exactly
// 1 / devicePixelRatio and moved the rest of a device pixel onto the grid;
// again whenever the page around it moves (a status line, a scroll).
let placed = null;
function snapToDevicePixels() {
  const dpr = window.devicePixelRatio || 1;
  const r = $('screen').getBoundingClientRect();
  const key = r.left + ',' + r.top + ',' + dpr;
  if (key === placed) return;
  placed = key;
  // The browser paints the box at its position rounded to a CSS pixel;
  // the rest to a whole device pixel is the translation's.
  const gap = (v) => (Math.round(Math.round(v) * dpr) - Math.round(v) * dpr) / dpr;
  $('view').style.transform = `translate(${gap(r.left)}px, ${gap(r.top)}px) scale(${1 / dpr})`;
}
window.addEventListener('scroll', () => { placed = null; snapToDevicePixels(); }, {passive: true});

// The game's 224 x 224 frame, then drawn whole pixel by whole pixel.
let frame = null;
function drawScaled() {
  if (!ctx2d) { ctx2d = $('view').getContext('2d'); }
  ctx2d.imageSmoothingEnabled = false;
  ctx2d.drawImage(frame, 0, 0, 224, 224, 0, 0, 224 * scaleNow, 224 * scaleNow);
}
// The last frame shown, as a PNG (a kept game's card).
export function framePng() {
  return new Promise((resolve) => (frame ? frame.toBlob(resolve, 'image/png') : resolve(null)));
}

export function present(rgba) {
  if (!image) {
    frame = document.createElement('canvas');
    frame.width = frame.height = 224;
    image = frame.getContext('2d').createImageData(224, 224);
  }
  image.data.set(rgba);
  frame.getContext('2d').putImageData(image, 0, 0);
  drawScaled();
  snapToDevicePixels();
  recordFirstFrame();
}

window.addEventListener('resize', fitCanvas);
// The room changes without a resize too: a scroll bar comes when the keys'
// help fills in.
if (window.ResizeObserver) {
  let width = 0;
  new ResizeObserver(() => {
    const stage = $('stage');
    if (stage && stage.clientWidth !== width) { width = stage.clientWidth; fitCanvas(); }
  }).observe(document.documentElement);
}
document.addEventListener('fullscreenchange', fitCanvas);

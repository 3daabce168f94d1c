// The canvas: the picture at a whole scale, and full screen.
import {$} from './options.js';
import {recordFirstFrame} from './contract.js';

let ctx2d = null;
let image = null;

export function fitCanvas() {
  const canvas = $('view');
  const box = $('stage');
  const w = box.clientWidth || window.innerWidth;
  const h = document.fullscreenElement ? window.innerHeight : Math.max(224, window.innerHeight - 160);
  const scale = Math.max(1, Math.floor(Math.min(w, h) / 224));
  canvas.style.width = 224 * scale + 'px';
  canvas.style.height = 224 * scale + 'px';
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

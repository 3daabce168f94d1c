// SPDX-License-Identifier: MIT
// The touch controls as a gamepad: a direction pad (a finger sliding over it
// changes direction without lifting), Jump, Pause and Save, several fingers
// at once. Each control stands for one of the game's keys by its place in
// the settings (the program knows which key that is now); what they hold
// reaches the program through keys.js.
import {$} from './options.js';
import {firstGesture, gestureSeen} from './gesture.js';
import {SLOTS, touchDown, touchUp} from './keys.js';

const fingers = new Map();   // pointerId -> the control names it holds
const holding = new Set();   // the control names held down now

function update() {
  const want = new Set();
  for (const names of fingers.values()) for (const n of names) want.add(n);
  for (const name of [...holding]) {
    if (!want.has(name)) { holding.delete(name); touchUp(SLOTS[name]); }
  }
  for (const name of want) {
    if (holding.has(name)) continue;
    holding.add(name);
    touchDown(SLOTS[name]);
  }
  for (const el of document.querySelectorAll('#stage [data-key]')) el.classList.toggle('on', want.has(el.dataset.key));
}

// The pad's directions under a point: a small dead centre, then one
// direction or, near the diagonals, two.
function directions(pad, x, y) {
  const r = pad.getBoundingClientRect();
  const dx = (x - (r.left + r.width / 2)) / (r.width / 2);
  const dy = (y - (r.top + r.height / 2)) / (r.height / 2);
  const out = [];
  const dead = 0.2;
  if (Math.abs(dx) > dead && Math.abs(dx) >= 0.45 * Math.abs(dy)) out.push(dx < 0 ? 'left' : 'right');
  if (Math.abs(dy) > dead && Math.abs(dy) >= 0.45 * Math.abs(dx)) out.push(dy < 0 ? 'up' : 'down');
  return out;
}

// A first touch only starts the game (and its sound), as the first key does.
function starts(e) {
  if (gestureSeen()) return false;
  firstGesture();
  return true;
}

function lift(e) {
  if (!fingers.has(e.pointerId)) return;
  e.preventDefault();
  fingers.delete(e.pointerId);
  update();
}

export function touchControls() {
  const pad = $('dpad');
  pad.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (starts(e)) return;
    pad.setPointerCapture(e.pointerId);
    fingers.set(e.pointerId, directions(pad, e.clientX, e.clientY));
    update();
  });
  pad.addEventListener('pointermove', (e) => {
    if (!fingers.has(e.pointerId)) return;
    e.preventDefault();
    fingers.set(e.pointerId, directions(pad, e.clientX, e.clientY));
    update();
  });
  for (const b of $('buttons').querySelectorAll('[data-key]')) {
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (starts(e)) return;
      b.setPointerCapture(e.pointerId);
      fingers.set(e.pointerId, [b.dataset.key]);
      update();
    });
    // A finger that slides off a button lets it go.
    b.addEventListener('pointermove', (e) => {
      if (!fingers.has(e.pointerId)) return;
      const r = b.getBoundingClientRect();
      const inside = e.clientX >= r.left && e.clientX < r.right && e.clientY >= r.top && e.clientY < r.bottom;
      fingers.set(e.pointerId, inside ? [b.dataset.key] : []);
      update();
    });
  }
  for (const el of [pad, ...$('buttons').querySelectorAll('[data-key]')]) {
    el.addEventListener('pointerup', lift);
    el.addEventListener('pointercancel', lift);
    el.addEventListener('lostpointercapture', lift);
    el.addEventListener('contextmenu', (e) => e.preventDefault());
  }
}

// Every finger lifted: the page lost the focus or a dialog took it.
export function liftAll() {
  fingers.clear();
  update();
}
window.addEventListener('blur', liftAll);

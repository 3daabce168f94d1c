// SPDX-License-Identifier: MIT
// The first key press or tap: the browser lets the sound start only after
// one, and the program stands on its first frame until then. That press is
// nobody's game input.
import {$} from './options.js';

let seen = false;
let done = null;
const promise = new Promise((resolve) => { done = resolve; });
const listeners = [];

export function gestureSeen() { return seen; }
export function whenGesture() { return promise; }
export function onGesture(fn) { listeners.push(fn); }

export function firstGesture() {
  if (seen) return;
  seen = true;
  done();
  $('press').hidden = true;
  for (const fn of listeners) fn();
}

// A scripted run has no sound and needs no gesture.
export function noGestureNeeded() {
  seen = true;
  $('press').hidden = true;
}

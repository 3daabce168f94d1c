// The keys handed to the program: the keyboard by physical key, gamepads
// (the standard layout) and the touch controls, read at each pass's message
// step as the desktop reads its keys.
import {$} from './options.js';
import {firstGesture, gestureSeen} from './gesture.js';
import {toggleFullscreen} from './view.js';

const codeToKeys = new Map();
const keysToCodes = new Map();
const heldCodes = new Set();
const touchHeld = new Set();
const pressed = new Uint8Array(256);
let focusedAtMessages = false;

function hasFocus() { return document.hasFocus() && !document.hidden; }

// The game's eight keys as its settings name them now: jump, spare, left,
// right, down, up, pause, save. The program tells them after every pass:
// nothing calls into it while it waits.
let currentKeys = [0, 0, 0, 0, 0, 0, 0, 0];
export function gameKeys() { return currentKeys; }
export function setGameKeys(keys) { currentKeys = keys; }

// The program's table of KeyboardEvent.code to virtual-key codes, one
// "CODE VK..." a line.
export function keyTable(text) {
  for (const line of text.split('\n')) {
    if (!line) continue;
    const [code, ...ks] = line.split(' ');
    const keys = ks.map(Number);
    codeToKeys.set(code, keys);
    for (const k of keys) {
      if (!keysToCodes.has(k)) keysToCodes.set(k, []);
      keysToCodes.get(k).push(code);
    }
  }
}

// Gamepads, as the desktop maps its controllers: the pad and the left stick
// walk, A jumps, Start pauses, Y saves.
const padPressed = new Uint8Array(256);
let padWas = [];
function padControls() {
  const [jump, , left, right, down, up, pause, save] = gameKeys();
  const out = [];
  for (const pad of (navigator.getGamepads ? navigator.getGamepads() : [])) {
    if (!pad) continue;
    const b = (i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
    const ax = pad.axes[0] || 0, ay = pad.axes[1] || 0, dead = 16000 / 32767;
    if (b(14) || ax < -dead) out.push(left);
    if (b(15) || ax > dead) out.push(right);
    if (b(12) || ay < -dead) out.push(up);
    if (b(13) || ay > dead) out.push(down);
    if (b(0)) out.push(jump);
    if (b(9)) out.push(pause);
    if (b(3)) out.push(save);
  }
  return out.filter((v) => v > 0 && v < 256);
}
function pollPads() {
  const now = padControls();
  for (const v of now) if (!padWas.includes(v)) padPressed[v] = 1;
  padWas = now;
}

function onKey(e, down) {
  const keys = codeToKeys.get(e.code);
  if (!keys) return;
  if (!gestureSeen()) {
    // The press that lets the sound start is nobody's game input.
    if (down) firstGesture();
    e.preventDefault();
    return;
  }
  if ($('dialog').open || $('box').open) return;
  if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  if (down && !e.repeat) {
    const k = gameKeys();
    if (e.code === 'F11' && !k.includes(122)) toggleFullscreen();
    if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey && !k.includes(13) && !k.includes(18)) toggleFullscreen();
  }
  if (down) {
    heldCodes.add(e.code);
    if (!e.repeat) for (const k of keys) pressed[k] = 1;
  } else {
    heldCodes.delete(e.code);
  }
}

export function dropKeys() {
  heldCodes.clear();
  touchHeld.clear();
  pressed.fill(0);
  padPressed.fill(0);
}

// A touch control held down or let go: the virtual-key code it stands for.
export function touchDown(vk) {
  if (!vk) return;
  touchHeld.add(vk);
  pressed[vk] = 1;
}
export function touchUp(vk) { touchHeld.delete(vk); }

// The message step: the focus as it is now, and the pads' presses since the
// last one.
export function atMessages() {
  focusedAtMessages = hasFocus();
  if (focusedAtMessages) pollPads();
}
export function focused() { return focusedAtMessages; }

export function keyDown(vk) {
  // Escape pauses and resumes where it is none of the game keys, as the
  // pad's Start does: the query for the pause key sees it.
  const k = gameKeys();
  const escape = vk === k[6] && vk !== 27 && !k.includes(27);
  const latched = pressed[vk] === 1 || padPressed[vk] === 1 || (escape && pressed[27] === 1);
  pressed[vk] = 0;
  padPressed[vk] = 0;
  if (escape) pressed[27] = 0;
  if (!focusedAtMessages) return false;
  if (touchHeld.has(vk)) return true;
  for (const c of keysToCodes.get(vk) || []) if (heldCodes.has(c)) return true;
  if (escape && heldCodes.has('Escape')) return true;
  return latched || padControls().includes(vk);
}

window.addEventListener('keydown', (e) => onKey(e, true));
window.addEventListener('keyup', (e) => onKey(e, false));
window.addEventListener('blur', dropKeys);

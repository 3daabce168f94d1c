// SPDX-License-Identifier: MIT
// The keys handed to the program: the keyboard by physical key, gamepads
// (the standard layout), the touch controls, and the keys panel. The page
// only queues what happened; what it means (the latch, Escape as the pause
// key, the pad mapping, the key rules and names) is the program's
// (src/input/, src/web/web_keys.cpp), which takes the queue at its message
// step and at each key query.
import {$} from './options.js';
import {firstGesture, gestureSeen} from './gesture.js';
import {toggleFullscreen} from './view.js';
import {keyOwner, leaveHelp} from './keyroute.js';

// The event codes of src/web/web_keys.h, three numbers each.
const KEY_DOWN = 1, KEY_UP = 2, DROP = 3, SLOT_DOWN = 4, SLOT_UP = 5, PAD_BUTTON = 6, PAD_X = 7, PAD_Y = 8,
  PAD_GONE = 9, PANEL_OPEN = 10, PANEL_KEY = 11, PANEL_SAVE = 12, PANEL_CANCEL = 13;

// The game's keys by their place in the settings, for the touch controls
// (data-key): touchDown(SLOTS.jump).
export const SLOTS = {jump: 0, left: 2, right: 3, down: 4, up: 5, pause: 6, save: 7};

// While the program is not running (a message box, after its end) nothing
// takes the queue: past this bound it starts afresh from "all let go".
const queue = [];
const QUEUE_BOUND = 3 * 4096;
function send(type, a, b) {
  if (queue.length >= QUEUE_BOUND) queue.splice(0, queue.length, DROP, 0, 0);
  queue.push(type, a | 0, b | 0);
}

const codeToKeys = new Map();
const heldCodes = new Set();
let focusedAtMessages = false;
// Whether F11 and Alt+Enter are the page's (none of the game's keys), as
// the program says.
let fullscreenKey = true, altEnter = true;
// Whether Tab is one of the game's keys (then Shift+Tab leaves the picture).
let tabIsGameKey = false;

function hasFocus() { return document.hasFocus() && !document.hidden; }

// The program's table of KeyboardEvent.code to virtual-key codes, one
// "CODE VK..." a line.
export function keyTable(text) {
  for (const line of text.split('\n')) {
    if (!line) continue;
    const [code, ...ks] = line.split(' ');
    codeToKeys.set(code, ks.map(Number));
  }
}

// Gamepads: each one's controls as last sent, by gamepad index. The order
// is the program's (PadControl): left, right, up, down, A, Start, Y, in the
// standard layout's button numbers.
const PAD_BUTTONS = [14, 15, 12, 13, 0, 9, 3];
const padsSent = new Map();
function pollPads() {
  const seen = new Set();
  for (const pad of (navigator.getGamepads ? navigator.getGamepads() : [])) {
    if (!pad) continue;
    seen.add(pad.index);
    let was = padsSent.get(pad.index);
    if (!was) { was = {buttons: PAD_BUTTONS.map(() => false), x: 0, y: 0}; padsSent.set(pad.index, was); }
    PAD_BUTTONS.forEach((n, c) => {
      const down = !!(pad.buttons[n] && pad.buttons[n].pressed);
      if (down !== was.buttons[c]) { was.buttons[c] = down; send(PAD_BUTTON, pad.index, c * 2 + (down ? 1 : 0)); }
    });
    const x = Math.round((pad.axes[0] || 0) * 32767), y = Math.round((pad.axes[1] || 0) * 32767);
    if (x !== was.x) { was.x = x; send(PAD_X, pad.index, x); }
    if (y !== was.y) { was.y = y; send(PAD_Y, pad.index, y); }
  }
  for (const index of [...padsSent.keys()]) {
    if (!seen.has(index)) { padsSent.delete(index); send(PAD_GONE, index, 0); }
  }
}

// --- The keys panel ---------------------------------------------------------
let waitingFor = -1;  // the key whose new key is awaited
function panelOpen() { return $('keys-panel') && $('keys-panel').open; }
function panelStatus(text, warn) {
  $('keys-status').textContent = text;
  $('keys-status').classList.toggle('warning', !!warn);
}
export function openKeysPanel() {
  waitingFor = -1;
  panelStatus('', false);
  $('keys-rows').textContent = '';
  send(PANEL_OPEN, 0, 0);
  dropKeys();
  $('keys-panel').showModal();
}
function closeKeysPanel() {
  waitingFor = -1;
  $('keys-panel').close();
}
// The program's answer: the rows as they stand and a status line, or that
// the keys are written.
export function keysPanel(text) {
  if (!panelOpen()) return;
  const rows = $('keys-rows');
  for (const line of text.split('\n')) {
    const [what, ...f] = line.split('\t');
    if (what === 'saved') { closeKeysPanel(); return; }
    if (what === 'status') panelStatus(f[1], f[0] === '1');
    if (what !== 'key') continue;
    const [slot, label, name] = f;
    let b = rows.querySelector(`button[data-slot="${slot}"]`);
    if (!b) {
      const li = document.createElement('li');
      b = document.createElement('button');
      b.dataset.slot = slot;
      b.onclick = () => {
        waitingFor = Number(slot);
        panelStatus('Press the new key for "' + b.dataset.label + '" (Escape: no change)', false);
      };
      li.appendChild(b);
      rows.appendChild(li);
    }
    b.dataset.label = label;
    b.textContent = label + ': ' + name;
  }
}
function panelKey(e) {
  e.preventDefault();
  if (waitingFor < 0) return;
  if (e.code === 'Escape') { waitingFor = -1; panelStatus('', false); return; }
  const keys = codeToKeys.get(e.code);
  send(PANEL_KEY, waitingFor, keys ? keys[0] : 0);
  waitingFor = -1;
}
function wirePanel() {
  const panel = $('keys-panel');
  if (!panel) return;
  panel.addEventListener('cancel', (e) => {
    // Escape while a key is awaited leaves that key as it is; else it
    // closes the panel with nothing changed.
    if (waitingFor >= 0) { e.preventDefault(); return; }
    send(PANEL_CANCEL, 0, 0);
  });
  $('keys-save').onclick = () => send(PANEL_SAVE, 0, 0);
  $('keys-cancel').onclick = () => { send(PANEL_CANCEL, 0, 0); closeKeysPanel(); };
  for (const b of document.querySelectorAll('[data-action="keys"]')) b.addEventListener('click', openKeysPanel);
}

// The help: the keys as set, one "LABEL<tab>NAME" a line from the program,
// and whether F11 and Alt+Enter are the page's.
export function keys(help, f11, altReturn) {
  fullscreenKey = f11;
  altEnter = altReturn;
  const lines = help.split('\n').filter((l) => l).map((l) => l.split('\t'));
  tabIsGameKey = lines.some(([, name]) => name === 'Tab');
  const dl = $('keys-help');
  if (!dl) return;
  dl.textContent = '';
  const [leaveKey, leaveLabel] = leaveHelp(tabIsGameKey);
  for (const [label, name] of [...lines, [leaveLabel, leaveKey]]) {
    const dt = document.createElement('dt');
    dt.textContent = name;
    const dd = document.createElement('dd');
    dd.textContent = label;
    dl.append(dt, dd);
  }
}

// --- Events -----------------------------------------------------------------
// What has the focus: the picture, the page itself, or one of its controls.
function focusNow() {
  const a = document.activeElement;
  if (!a || a === document.body || a === document.documentElement) return 'page';
  return a.id === 'view' ? 'picture' : 'control';
}
function onKey(e, down) {
  const vks = codeToKeys.get(e.code);
  const owner = keyOwner(e.code, e.shiftKey, {
    panelWaiting: panelOpen() && waitingFor >= 0, dialogOpen: !!document.querySelector('dialog[open]'),
    focus: focusNow(), tabIsGameKey, gameKey: !!vks});
  if (owner === 'panel') {
    if (down) panelKey(e);
    return;
  }
  if (owner !== 'game') {
    // A dialog's or a control's key: the browser's to act on. A game key
    // let go there is still let go.
    if (!down && heldCodes.has(e.code)) {
      heldCodes.delete(e.code);
      for (const k of vks || []) send(KEY_UP, k, 0);
    }
    return;
  }
  if (!gestureSeen()) {
    // The press that lets the sound start is nobody's game input.
    if (down) firstGesture();
    e.preventDefault();
    return;
  }
  if (!e.ctrlKey && !e.metaKey) e.preventDefault();
  if (down && !e.repeat) {
    // Full screen must be asked for inside the key's own event.
    if (e.code === 'F11' && fullscreenKey) toggleFullscreen();
    if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey && altEnter) toggleFullscreen();
  }
  if (down && !heldCodes.has(e.code)) {
    heldCodes.add(e.code);
    for (const k of vks) send(KEY_DOWN, k, 0);
  } else if (!down && heldCodes.has(e.code)) {
    heldCodes.delete(e.code);
    for (const k of vks) send(KEY_UP, k, 0);
  }
}

// The focus left or a dialog took the keys: nothing stays held.
export function dropKeys() {
  heldCodes.clear();
  send(DROP, 0, 0);
}

// A touch control held down or let go: the game key it stands for (SLOTS).
export function touchDown(slot) { send(SLOT_DOWN, slot, 0); }
export function touchUp(slot) { send(SLOT_UP, slot, 0); }

// The message step: the focus as it is now.
export function atMessages() { focusedAtMessages = hasFocus(); }
export function focused() { return focusedAtMessages; }

// The program takes the queue into `view` (an Int32Array); what does not
// fit waits for its next call. The pads are read here, while the page has
// the focus, as the desktop reads its pads with its events.
export function takeEvents(view) {
  if (focusedAtMessages) pollPads();
  const n = Math.min(queue.length, view.length - (view.length % 3));
  view.set(queue.slice(0, n));
  queue.splice(0, n);
  return n;
}

window.addEventListener('keydown', (e) => onKey(e, true));
window.addEventListener('keyup', (e) => onKey(e, false));
window.addEventListener('blur', dropKeys);
// The picture is where the game's keys go back to: when a dialog closes
// (and no other is open), the focus returns to it.
export function focusPicture() {
  const view = $('view'), player = $('player');
  if (view && player && !player.hidden && !document.querySelector('dialog[open]')) view.focus({preventScroll: true});
}
document.addEventListener('close', (e) => { if (e.target instanceof HTMLDialogElement) focusPicture(); }, true);
// Keys held in the picture are let go when the focus leaves it for a control.
document.addEventListener('focusin', (e) => { if (e.target && e.target.id !== 'view' && heldCodes.size) dropKeys(); });
wirePanel();

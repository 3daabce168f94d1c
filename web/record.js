// SPDX-License-Identifier: MIT
// Record and watch. The program records every session the page's own keys
// play, as the desktop's --record writes it (src/record/): Record downloads
// it as a text file, which the headless player replays. A watch link
// (?game=URL&watch=URL) plays a recording at the page's pace, in a folder
// of its own, with the seed and settings it names; a recording of another
// game is refused.
import {HOME, options} from './options.js';
import {LIMITS, fetchBounded} from './fetching.js';

const chunks = [];
// The recorder's text, in whole lines, as it writes it.
export function record(text) { chunks.push(text); }
export function recordingText() { return chunks.join(''); }

// The SHA-256 of the game files the program may name at its first pass,
// read before the start: the browser's digest is asynchronous.
const digests = new Map();
async function sha256(bytes) {
  if (!globalThis.crypto || !crypto.subtle) return null;
  const h = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...h].map((b) => b.toString(16).padStart(2, '0')).join('');
}
async function fileDigest(path) {
  let bytes;
  try { bytes = Module.FS.readFile(path); } catch (e) { return null; }
  return sha256(bytes);
}
export async function noteGameDigest(path) {
  if (path && path !== '/develop' && !digests.has(path)) digests.set(path, await fileDigest(path));
}
export function gameDigest(path) { return digests.get(path) || null; }

// What a recording's comment lines say: null when it is none.
export function recordingHeader(text) {
  const lines = text.split(/\r?\n/);
  if (lines[0] !== '# leapvista recording') return null;
  const h = {seed: null, settings: null, digest: null, title: ''};
  for (const line of lines.slice(1)) {
    if (!line.startsWith('#')) break;
    let m;
    if ((m = /^# seed (\d+)$/.exec(line))) h.seed = m[1];
    else if ((m = /^# settings(?: (.*))?$/.exec(line))) h.settings = m[1] || '';
    else if ((m = /^# game ([0-9a-f]{64}) ?(.*)$/.exec(line))) { h.digest = m[1]; h.title = m[2]; }
  }
  return h;
}

// The watched recording fetched and checked against the game at `game`
// (its path in the page's file system, or null): the program's arguments
// to play it, its settings written into the link's own folder. Throws one
// line when it cannot be watched.
export async function prepareWatch(game) {
  const text = new TextDecoder().decode(await fetchBounded(options.watch, LIMITS.inputScript));
  const h = recordingHeader(text);
  if (!h || h.seed === null) throw new Error(options.watch + ': not a recording of this player (no "# leapvista recording" and "# seed" lines); not watched');
  const digest = game ? await fileDigest(game) : null;
  if (h.digest !== digest) {
    throw new Error(options.watch + ': a recording of ' + (h.digest ? '"' + h.title + '"' : 'no game') + ', not of ' +
                    (options.game || 'no game') + ' (the game\'s digest differs); not watched');
  }
  const FS = Module.FS;
  const settings = HOME + '/system/config.dat';
  if (h.settings) FS.writeFile(settings, h.settings + '\r\n');
  else try { FS.unlink(settings); } catch (e) { /* none */ }
  FS.writeFile('/watch.txt', text);
  return ['--seed', h.seed, '--input', '/watch.txt'];
}

// The Record control: the session's recording so far, as a text file.
export function installRecordButton(container) {
  let b = document.querySelector('[data-action="record"]');
  if (!b) {
    b = document.createElement('button');
    b.dataset.action = 'record';
    b.textContent = 'Record';
    b.title = 'Save the keys of this session as a recording the player replays';
    container.appendChild(b);
  }
  // A scripted or watched session plays keys of its own: nothing to record.
  if (options.input || options.watch) { b.hidden = true; return; }
  b.addEventListener('click', () => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([recordingText()], {type: 'text/plain'}));
    a.download = 'leapvista-recording.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  });
}

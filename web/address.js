// SPDX-License-Identifier: MIT
// A game by its address (game=, answer-open=): a .zip, or a .lvd and the
// files it names, fetched into the page's file system.
import {rememberAddress, takeFiles, takeZip} from './dialogs.js';
import {LIMITS, fetchBounded, namedFileUrl} from './fetching.js';
import {TOTAL_LIMIT} from './zip.js';

// The file names a game file gives (sheet, four waves, tune, the menu
// sounds of its extension block), read as the program reads its fields.
export function namesInGameFile(bytes) {
  const text = new TextDecoder('shift_jis').decode(bytes);
  let at = 0;
  const field = () => {
    while (text[at] === ' ') ++at;
    let v = '';
    if (text[at] === '"') {
      const close = text.indexOf('"', at + 1);
      v = text.slice(at + 1, close < 0 ? text.length : close);
      at = close < 0 ? text.length : close + 1;
    }
    while (at < text.length && text[at] !== ',' && text[at] !== '\r' && text[at] !== '\n') v += text[at++];
    if (text[at] === ',') {
      ++at;
      if (text.startsWith('\r\n', at)) at += 2;
      else if (text[at] === '\n') ++at;
    } else if (text.startsWith('\r\n', at)) at += 2;
    else if (text[at] === '\n') ++at;
    return v.replace(/"/g, '');
  };
  const number = (v) => parseInt(v.replace(/[ \t]/g, ''), 10) || 0;
  const h = [];
  for (let i = 0; i < 12; ++i) h.push(field());
  const names = [h[2], h[7], h[8], h[9], h[10], h[11]];
  const line = () => {
    const nl = text.indexOf('\n', at);
    const l = text.slice(at, nl < 0 ? text.length : nl).replace(/\r$/, '');
    at = nl < 0 ? text.length : nl + 1;
    return l;
  };
  for (let r = number(h[5]); r > 0 && at < text.length; --r) line();
  if (at < text.length && line() === '16') {
    const custom = number(field());
    field();
    if (custom === 1) {
      for (let i = 0; i < 25; ++i) field();
      names.push(field(), field());
    }
  }
  return names.map((n) => n.replace(/\\/g, '/').trim()).filter((n) => n && n.toLowerCase() !== 'null.mid');
}

// Fetches the game at url (a .zip, or a .lvd and the files it names, by
// exactly those names, inside its own folder: a missing one is left out,
// and the load fails as a missing file does); returns its path in the file
// system. A missing game says what the server said, with the address as
// given.
export async function fetchGame(url) {
  const path = await fetchGameFiles(url);
  rememberAddress(path, url);
  return path;
}
async function fetchGameFiles(url) {
  const address = new URL(url, location.href).href;
  const name = decodeURIComponent(new URL(address).pathname.split('/').pop());
  if (/\.zip$/i.test(name)) return takeZip(name, await fetchBounded(address, LIMITS.gameZip, {shown: url}));
  const lvd = await fetchBounded(address, LIMITS.gameFile, {shown: url});
  const files = [[name, lvd]];
  let total = lvd.length;
  // Every name is checked before the first of them is asked for.
  const named = [...new Set(namesInGameFile(lvd))].map((n) => {
    try {
      return [n, namedFileUrl(address, n)];
    } catch (e) {
      throw new Error(name + ': ' + e.message);
    }
  });
  for (const [n, at] of named) {
    try {
      const bytes = await fetchBounded(at, LIMITS.namedFile, {shown: name + ': ' + n});
      total += bytes.length;
      if (total > TOTAL_LIMIT) throw new Error(name + ': refused (its files hold more than ' + (TOTAL_LIMIT >> 20) + ' MiB in all)');
      files.push([n, bytes]);
    } catch (e) {
      if (e.status !== 404) throw e;
    }
  }
  return takeFiles(files, '', name);
}

// A game path as the address gives it: a bundled game's path relative to
// the page, or an address to fetch it from.
export async function gamePath(value) {
  if (value === '/develop') return value;
  const rel = value.replace(/^\/+/, '');
  if (!/^[a-z][a-z0-9+.-]*:/i.test(value)) {
    try { Module.FS.stat('/' + rel); return rel; } catch (e) { /* not packed: fetch it */ }
  }
  return fetchGame(value);
}

// SPDX-License-Identifier: MIT
// A game by its address (game=, answer-open=): a .zip, or a .lvd and the
// files it names, fetched into the page's file system.
import {rememberAddress, takeFiles, takeZip} from './dialogs.js';
import {ENTRY_LIMIT, TOTAL_LIMIT} from './zip.js';

// --- A game by its address ---------------------------------------------------
// The bytes at url, within the bounds a zip entry has.
async function fetchBytes(url, limit) {
  let r;
  try {
    r = await fetch(url);
  } catch (e) {
    throw new Error(url + ': cannot be fetched (the server cannot be reached, or does not let this page read it)');
  }
  if (!r.ok) throw Object.assign(new Error(url + ': cannot be fetched (HTTP ' + r.status + ')'), {missing: r.status === 404});
  const length = Number(r.headers.get('Content-Length') || 0);
  if (length > limit) throw new Error(url + ': refused (larger than ' + limit.toLocaleString('en') + ' bytes)');
  const reader = r.body.getReader();
  const parts = [];
  let got = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    got += value.length;
    if (got > limit) { reader.cancel().catch(() => {}); throw new Error(url + ': refused (larger than ' + limit.toLocaleString('en') + ' bytes)'); }
    parts.push(value);
  }
  const out = new Uint8Array(got);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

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
// exactly those names: a missing one is left out, and the load fails as a
// missing file does); returns its path in the file system.
export async function fetchGame(url) {
  const path = await fetchGameFiles(url);
  rememberAddress(path, url);
  return path;
}
async function fetchGameFiles(url) {
  const name = decodeURIComponent(new URL(url, location.href).pathname.split('/').pop());
  if (/\.zip$/i.test(name)) return takeZip(name, await fetchBytes(url, TOTAL_LIMIT));
  let lvd;
  try {
    lvd = await fetchBytes(url, ENTRY_LIMIT);
  } catch (e) {
    // The program says it cannot read it, as of any missing game file.
    if (e.missing) return takeFiles([], '', name);
    throw e;
  }
  const files = [[name, lvd]];
  let total = lvd.length;
  for (const n of new Set(namesInGameFile(lvd))) {
    if (n.startsWith('/') || n.split('/').includes('..')) throw new Error(name + ': ' + n + ': refused (a name outside the game folder)');
    try {
      const bytes = await fetchBytes(new URL(n, new URL(url, location.href)).href, ENTRY_LIMIT);
      total += bytes.length;
      if (total > TOTAL_LIMIT) throw new Error(name + ': refused (its files hold more than ' + TOTAL_LIMIT.toLocaleString('en') + ' bytes)');
      files.push([n, bytes]);
    } catch (e) {
      if (!e.missing) throw e;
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

// SPDX-License-Identifier: MIT
// "Your games": the games a player opened from a zip or a folder, kept in
// this browser (an IndexedDB database of their own, apart from the program
// folder's store) so that a reload or a later visit plays them again.
// Bounded: the least recently played go first.

import {writePack} from './loading.js';
import {options} from './options.js';

// A title in the game's code page, as the player decodes it (CP932; the
// browser's Shift_JIS decoder is the same table).
const cp932 = new TextDecoder('shift_jis');
export function decodeTitle(bytes) { return cp932.decode(bytes).trim(); }
const DB = 'leapvista-games';
const MAX_GAMES = 12;
const MAX_BYTES = 48 * 1024 * 1024;

function db() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB, 1);
    req.onupgradeneeded = () => {
      req.result.createObjectStore('games', {keyPath: 'id'});
      req.result.createObjectStore('files', {keyPath: 'id'});
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error('the games store is busy'));
  });
}
function done(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('the games store refused the write'));
    tx.onerror = () => {};
  });
}
function all(store) {
  return new Promise((resolve, reject) => {
    const req = store.getAll();
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// The kept games, the most recently played first: {id, title, label, game,
// bytes, played}.
export async function keptGames() {
  const d = await db();
  try {
    const games = await all(d.transaction('games').objectStore('games'));
    return games.sort((a, b) => b.played - a.played);
  } finally {
    d.close();
  }
}

// The files of the game under root in the page's file system, as
// [relative name, bytes].
function filesUnder(root) {
  const FS = Module.FS;
  const out = [];
  const walk = (dir, rel) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const p = dir + '/' + name;
      if (FS.isDir(FS.stat(p).mode)) walk(p, rel + name + '/');
      else out.push([rel + name, FS.readFile(p)]);
    }
  };
  walk(root, '');
  return out;
}

// Keeps the game the player opened at `path` (a game file under
// /opened/N/); the same files kept before are only marked as played.
// Never throws: a game not kept is said on the console only. Resolves to
// its id, or null.
export async function keepOpened(path, label = '') {
  const m = /^(\/opened\/[^/]+)\/(.+)$/.exec(path);
  if (!m) return null;
  try {
    return await keepFiles(filesUnder(m[1]), m[2], label);
  } catch (e) {
    console.error('leapvista: the game was not kept in this browser: ' + (e.message || e));
    return null;
  }
}

// Keeps the files of a game ([relative name, bytes], `game` the game
// file's name among them); resolves to its id, or throws with the reason.
export async function keepFiles(files, game, label = '') {
  const bytes = files.reduce((n, [, b]) => n + b.length, 0);
  if (bytes > MAX_BYTES) throw new Error(`larger than the ${MAX_BYTES >> 20} MB this browser keeps for a game`);
  const lvd = files.find(([rel]) => rel === game);
  if (!lvd) throw new Error(game + ': not among the files');
  // The same game is the same names and sizes.
  const id = game + ':' + bytes + ':' + hash(files.map(([rel, b]) => rel + '=' + b.length).sort().join('|'));
  const title = decodeTitle(titleBytes(lvd[1])) || game;
  const d = await db();
  try {
    const old = (await all(d.transaction('games').objectStore('games'))).sort((a, b) => a.played - b.played);
    const tx = d.transaction(['games', 'files'], 'readwrite');
    const games = tx.objectStore('games');
    let total = bytes, count = 1;
    for (const g of old) if (g.id !== id) { total += g.bytes; ++count; }
    // Room for the new one: the least recently played go.
    for (const g of old) {
      if (g.id === id) continue;
      if (count <= MAX_GAMES && total <= MAX_BYTES) break;
      games.delete(g.id);
      tx.objectStore('files').delete(g.id);
      total -= g.bytes;
      --count;
    }
    games.put({id, title, label, game, bytes, played: Date.now()});
    tx.objectStore('files').put({id, files});
    await done(tx);
  } finally {
    d.close();
  }
  return id;
}

function hash(text) {
  let h = 5381;
  for (let i = 0; i < text.length; ++i) h = (h * 33 + text.charCodeAt(i)) >>> 0;
  return h.toString(16);
}

// The title field's bytes of a game file (its first field).
function titleBytes(b) {
  let i = 0;
  while (b[i] === 0x20 || b[i] === 0x09) ++i;
  const quoted = b[i] === 0x22;
  if (quoted) ++i;
  const out = [];
  for (; i < b.length && i < 1024; ++i) {
    if (quoted ? b[i] === 0x22 : b[i] === 0x2c || b[i] === 0x0d || b[i] === 0x0a) break;
    if (b[i] !== 0x22) out.push(b[i]);
  }
  return new Uint8Array(out);
}

// Puts a kept game into the page's file system; returns its game file's
// path, or null when it is no longer kept.
export async function restoreKept(id) {
  const d = await db();
  try {
    const tx = d.transaction(['games', 'files'], 'readwrite');
    const get = (store) => new Promise((resolve, reject) => {
      const req = tx.objectStore(store).get(id);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const game = await get('games');
    const entry = await get('files');
    if (!game || !entry) return null;
    // A link of the test contract changes nothing this browser keeps.
    if (!options.ownFolder) {
      game.played = Date.now();
      tx.objectStore('games').put(game);
    }
    const root = '/opened/kept';
    writePack(root, entry.files);
    await done(tx).catch(() => {});
    return root + '/' + game.game;
  } finally {
    d.close();
  }
}

// A kept game's title screen for its card (PNG bytes), kept once.
export async function keepCard(id, png) {
  const d = await db();
  try {
    const tx = d.transaction('games', 'readwrite');
    const store = tx.objectStore('games');
    const req = store.get(id);
    req.onsuccess = () => {
      const g = req.result;
      if (g && !g.card) store.put({...g, card: png});
    };
    await done(tx);
  } finally {
    d.close();
  }
}

export async function forgetGame(id) {
  const d = await db();
  try {
    const tx = d.transaction(['games', 'files'], 'readwrite');
    tx.objectStore('games').delete(id);
    tx.objectStore('files').delete(id);
    await done(tx);
  } finally {
    d.close();
  }
}

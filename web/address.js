// SPDX-License-Identifier: MIT
// A game by its address (game=, answer-open=): a .zip, or a .lvd and the
// files it names, fetched into the page's file system.
import {rememberAddress, takeFiles, takeZip} from './dialogs.js';
import {LIMITS, fetchBounded, namedFileUrl} from './fetching.js';
import {TOTAL_LIMIT} from './zip.js';

// The files a game file names, by the program's own reader of the game
// format (lv_game_file_names, src/app/web), as far as the file reads: the
// program then says what is wrong with the rest, as of any game.
let asked = 0;
function namesInGame(lvd) {
  const FS = Module.FS;
  const at = '/tmp/named-' + (++asked) + '.lvd';
  FS.writeFile(at, lvd);
  try {
    const text = Module.ccall('lv_game_file_names', 'number', ['string'], [at]);
    const names = Module.UTF8ToString(text);
    Module._free(text);
    return names.split('\n').filter((n) => n);
  } finally {
    FS.unlink(at);
  }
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
  const last = new URL(address).pathname.split('/').pop();
  let name = last;
  try { name = decodeURIComponent(last); } catch (e) { /* a stray %: the name as it is */ }
  if (/\.zip$/i.test(name)) return takeZip(name, await fetchBounded(address, LIMITS.gameZip, {shown: url}));
  const lvd = await fetchBounded(address, LIMITS.gameFile, {shown: url});
  const files = [[name, lvd]];
  let total = lvd.length;
  // Every name is checked before the first of them is asked for.
  const named = [...new Set(namesInGame(lvd))].map((n) => {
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

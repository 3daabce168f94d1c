// SPDX-License-Identifier: MIT
// The program's message boxes, its problems and its open dialog, as page
// dialogs; the files a player chooses, drops or links go into the page's
// file system, each game under a folder of its own.
import {$, options, status} from './options.js';
import {api} from './contract.js';
import {dropKeys} from './keys.js';
import {bundledGames} from './list.js';
import {ENTRY_LIMIT, TOTAL_LIMIT, unzip} from './zip.js';

export function messageBox(caption, text, warning) {
  return new Promise((resolve) => {
    const box = $('box');
    $('box-caption').textContent = caption;
    $('box-text').textContent = text;
    box.classList.toggle('warning', warning);
    const done = () => { box.close(); dropKeys(); resolve(); };
    $('box-ok').onclick = done;
    box.oncancel = (e) => { e.preventDefault(); done(); };
    box.showModal();
    $('box-ok').focus();
  });
}

// --- Names as the player knows them ----------------------------------------
// Each folder of opened files, by what it came from (a zip's name, a URL).
const labels = new Map();
export function shownName(text) {
  let out = text;
  for (const [root, label] of labels) out = out.split(root + '/').join(label ? label + ': ' : '');
  // Folders the page made for other games (kept ones) name nothing.
  out = out.replace(/\/opened\/[^/]+\//g, '');
  return out.split('/games/').join('games/').split('/home/web/').join('');
}

// The address each folder of opened files was fetched from.
const addresses = new Map();

// The address bar names the game that is on (?game=...) when a reload can
// bring it back: a bundled game, or one fetched by its address. A scripted
// run's address is left as the test gave it.
export function nameGameInAddress(path) {
  if (options.input) return;
  const url = new URL(location.href);
  let game = null;
  if (path) {
    const bundled = path.replace(/^\/+/, '');
    if (/^games\//.test(bundled) && bundledGames().includes(bundled)) game = bundled;
    for (const [root, address] of addresses) if (path.startsWith(root + '/')) game = address;
  }
  if (game) {
    url.searchParams.set('game', game);
    url.searchParams.delete('kept');
  } else if (url.searchParams.has('game')) {
    url.searchParams.delete('game');
    url.searchParams.set('play', '');
  }
  if (url.href !== location.href) history.replaceState(null, '', url.href.replace(/play=(&|$)/, 'play$1'));
}

// --- The problem dialog: the desktop's box --------------------------------
export const PROBLEM_CAPTION = 'Leapvista: a problem';
let problemEl = null;
let shown = Promise.resolve();
let open = 0;
function problemDialog() {
  if (problemEl) return problemEl;
  problemEl = document.createElement('dialog');
  problemEl.id = 'problem';
  problemEl.className = 'problem';
  const h = document.createElement('h2');
  h.id = 'problem-caption';
  const p = document.createElement('p');
  p.id = 'problem-text';
  p.style.whiteSpace = 'pre-wrap';
  const ok = document.createElement('button');
  ok.id = 'problem-ok';
  ok.textContent = 'OK';
  problemEl.append(h, p, ok);
  document.body.appendChild(problemEl);
  return problemEl;
}
// Shows the problem (after any shown before it); resolves once it is
// answered. A scripted run logs it and goes on, as headless logs a box.
export function showProblem(text, caption = PROBLEM_CAPTION) {
  const line = shownName(text);
  if (options.input) {
    console.log('message box: ' + caption + ': ' + line);
    return Promise.resolve();
  }
  ++open;
  shown = shown.then(() => new Promise((resolve) => {
    const dlg = problemDialog();
    dlg.querySelector('#problem-caption').textContent = caption;
    dlg.querySelector('#problem-text').textContent = line;
    const done = () => { dlg.close(); dropKeys(); --open; resolve(); };
    dlg.querySelector('#problem-ok').onclick = done;
    dlg.oncancel = (e) => { e.preventDefault(); done(); };
    dlg.showModal();
    dlg.querySelector('#problem-ok').focus();
  }));
  return shown;
}
// A question with two answers; resolves true for the first.
export function askDialog(text, yes, no) {
  return new Promise((resolve) => {
    const dlg = document.createElement('dialog');
    dlg.id = 'ask';
    const p = document.createElement('p');
    p.textContent = text;
    const b1 = document.createElement('button');
    b1.textContent = yes;
    b1.dataset.answer = 'yes';
    const b2 = document.createElement('button');
    b2.textContent = no;
    b2.dataset.answer = 'no';
    dlg.append(p, b1, b2);
    document.body.appendChild(dlg);
    const done = (v) => { dlg.close(); dlg.remove(); dropKeys(); resolve(v); };
    b1.onclick = () => done(true);
    b2.onclick = () => done(false);
    dlg.oncancel = (e) => { e.preventDefault(); done(false); };
    dlg.showModal();
    b2.focus();
  });
}

// The program's problem: logged by it already under a script.
export function programProblem(caption, line) {
  if (options.input) return Promise.resolve();
  return showProblem(line, caption);
}
// The game waits while a problem is shown, as it does for the desktop's box.
export function whileProblemShown() { return open ? shown : null; }

// --- Files into the page's file system --------------------------------------
let openCount = 0;
// Writes [relative path, bytes] under root, making the folders on the way.
export function writeTree(root, files) {
  const FS = Module.FS;
  for (const [rel, bytes] of files) {
    const parts = rel.split('/');
    let dir = root;
    for (let i = 0; i < parts.length - 1; ++i) {
      dir += '/' + parts[i];
      try { FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    FS.writeFile(dir + '/' + parts[parts.length - 1], bytes);
  }
}
function gamesIn(files) {
  return files.map(([rel]) => rel).filter((r) => /\.lvd$/i.test(r)).sort();
}
// Relative names as a zip's are checked: none climbs out, none clashes.
function checked(files) {
  const seen = new Set();
  const out = [];
  for (const [rel, bytes] of files) {
    const parts = rel.replace(/\\/g, '/').split('/').filter((p) => p && p !== '.');
    if (!parts.length || parts.includes('..') || /^\//.test(rel)) throw new Error(rel + ': refused (a name outside its folder)');
    const name = parts.join('/');
    if (seen.has(name)) throw new Error(name + ': refused (two files of the same name)');
    seen.add(name);
    out.push([name, bytes]);
  }
  return out;
}

async function filesFromFolder(list) {
  const out = [];
  for (const f of list) out.push([f.webkitRelativePath || f.name, new Uint8Array(await f.arrayBuffer())]);
  return out;
}

// Puts the chosen files in the virtual file system; returns the path of the
// game file, or throws with the reason (nothing is written then). `label`
// names them in the player's lines (a zip's name; none for loose files).
export async function takeFiles(files, label = '', game = null) {
  files = checked(files);
  const games = game ? [game] : gamesIn(files);
  if (!games.length) throw new Error('no .lvd game file among the chosen files');
  const root = '/opened/' + (++openCount);
  Module.FS.mkdirTree(root);
  writeTree(root, files);
  labels.set(root, label);
  return root + '/' + games[0];
}

async function takeZip(name, buffer) {
  try {
    return await takeFiles(await unzip(buffer), name);
  } catch (err) {
    throw new Error(name + ': ' + String(err.message || err) + '; nothing was opened');
  }
}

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
  addresses.set(path.split('/').slice(0, 3).join('/'), url);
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

// --- Dropped files: a .zip, a folder, or a .lvd with its files --------------
async function entryFiles(entry, prefix, out) {
  if (entry.isFile) {
    const file = await new Promise((res, rej) => entry.file(res, rej));
    out.push([prefix + entry.name, new Uint8Array(await file.arrayBuffer())]);
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((res, rej) => reader.readEntries(res, rej));
      if (!batch.length) break;
      for (const e of batch) await entryFiles(e, prefix + entry.name + '/', out);
    }
  }
}
export async function droppedGame(dt) {
  const entries = [...(dt.items || [])].map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
  const files = [...dt.files];
  if (files.length === 1 && /\.zip$/i.test(files[0].name)) return takeZip(files[0].name, await files[0].arrayBuffer());
  const out = [];
  if (entries.length && entries.every((e) => e) && entries.some((e) => e.isDirectory)) {
    for (const e of entries) await entryFiles(e, '', out);
  } else {
    for (const f of files) out.push([f.name, new Uint8Array(await f.arrayBuffer())]);
  }
  return takeFiles(out);
}

let answerOpen = null;  // the open dialog's answer while it shows
let pendingOpen = null;  // a dropped game for the title to open
// The title asks for a game dropped while it was not asking.
export function takeOpenRequest() {
  const p = pendingOpen;
  pendingOpen = null;
  return p;
}
document.addEventListener('dragover', (e) => { e.preventDefault(); });
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  if (!e.dataTransfer) return;
  // The list has no player yet to open it in.
  if (!window.Module || !Module.FS) {
    status('To open a dropped game, choose "Start without a game" first, then drop it on the title.');
    return;
  }
  let path;
  try {
    path = await droppedGame(e.dataTransfer);
  } catch (err) {
    if (answerOpen) $('dialog-error').textContent = String(err.message || err);
    else showProblem(String(err.message || err));
    return;
  }
  if (answerOpen) answerOpen(path);
  else pendingOpen = path;
});

export function openFile(title) {
  return new Promise((resolve) => {
    const dlg = $('dialog');
    $('dialog-title').textContent = title || 'Open';
    $('dialog-error').textContent = '';
    const list = $('dialog-games');
    list.textContent = '';
    const finish = (path) => { answerOpen = null; dlg.close(); dropKeys(); resolve(path || ''); };
    answerOpen = finish;
    for (const g of bundledGames()) {
      const li = document.createElement('li');
      const btn = document.createElement('button');
      btn.textContent = g;
      btn.onclick = () => finish('/' + g);
      li.appendChild(btn);
      list.appendChild(li);
    }
    $('dialog-folder').onchange = async (e) => {
      try { finish(await takeFiles(await filesFromFolder(e.target.files))); } catch (err) { $('dialog-error').textContent = String(err.message || err); }
      e.target.value = '';
    };
    $('dialog-zip').onchange = async (e) => {
      const f = e.target.files[0];
      e.target.value = '';
      if (!f) return;
      try { finish(await takeZip(f.name, await f.arrayBuffer())); } catch (err) {
        $('dialog-error').textContent = String(err.message || err);
      }
    };
    $('dialog-cancel').onclick = () => finish('');
    dlg.oncancel = (e) => { e.preventDefault(); finish(''); };
    dlg.showModal();
  });
}
api.openZipBytes = async (bytes) => takeFiles(await unzip(bytes.buffer), 'opened.zip');

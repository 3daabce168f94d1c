// SPDX-License-Identifier: MIT
// The program's message boxes, its problems and its open dialog, as page
// dialogs; the files a player chooses, drops or links go into the page's
// file system, each game under a folder of its own.
import {$, options, status} from './options.js';
import {api} from './contract.js';
import {dropKeys, focusPicture} from './keys.js';
import {bundledGames} from './list.js';
import {unzip} from './zip.js';

export function messageBox(caption, text, warning) {
  return new Promise((resolve) => {
    const box = $('box');
    $('box-caption').textContent = caption;
    $('box-text').textContent = text;
    box.classList.toggle('warning', warning);
    const done = () => { box.close(); dropKeys(); focusPicture(); resolve(); };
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
export function rememberAddress(path, url) { addresses.set(path.split('/').slice(0, 3).join('/'), url); }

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
    const done = () => { dlg.close(); dropKeys(); --open; focusPicture(); resolve(); };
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
    const done = (v) => { dlg.close(); dlg.remove(); dropKeys(); focusPicture(); resolve(v); };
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

export async function takeZip(name, buffer) {
  try {
    return await takeFiles(await unzip(buffer), name);
  } catch (err) {
    throw new Error(name + ': ' + String(err.message || err) + '; nothing was opened');
  }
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
    const finish = (path) => { answerOpen = null; dlg.close(); dropKeys(); focusPicture(); resolve(path || ''); };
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

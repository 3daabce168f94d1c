// SPDX-License-Identifier: MIT
// The page's first view without a game: the bundled games as cards (title
// and title screen, made at build time), and the games this browser keeps
// from earlier Opens.
import {$, status} from './options.js';
import {LIMITS, fetchBounded} from './fetching.js';
import {decodeTitle, forgetGame, keepFiles, keptGames} from './kept.js';
import {unzip} from './zip.js';
import {askDialog, droppedFiles} from './dialogs.js';

let bundled = [];   // {path, titleHex, card} from games.json

// The bundled games' paths, relative to the page.
export function bundledGames() { return bundled.map((g) => g.path); }
// The same with their titles, title screens and packs, as games.json has them.
export function bundledEntries() { return bundled; }

export async function loadGames() {
  try {
    const list = JSON.parse(new TextDecoder().decode(await fetchBounded('games.json', LIMITS.gamesList)));
    // An older list names the paths only.
    bundled = list.map((g) => (typeof g === 'string' ? {path: g, titleHex: '', card: ''} : g));
  } catch (e) {
    bundled = [];
    console.error('leapvista: ' + (e.message || e));
    status(String(e.message || e));
  }
  return bundledGames();
}

// A bundled game's title as its game file gives it, else its folder's name.
export function titleOf(g) {
  const hex = g.titleHex || '';
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return decodeTitle(bytes) || g.path.replace(/^games\//, '').replace(/\/[^/]*$/, '');
}

function card(href, title, picture, detail) {
  const li = document.createElement('li');
  const a = document.createElement('a');
  a.className = 'card';
  a.href = href;
  if (picture) {
    const img = document.createElement('img');
    img.src = picture;
    img.alt = '';
    img.width = 224;
    img.height = 224;
    img.loading = 'lazy';
    a.appendChild(img);
  } else {
    const blank = document.createElement('span');
    blank.className = 'blank';
    a.appendChild(blank);
  }
  const name = document.createElement('span');
  name.className = 'title';
  name.textContent = title;
  a.appendChild(name);
  if (detail) {
    const d = document.createElement('span');
    d.className = 'detail';
    d.textContent = detail;
    a.appendChild(d);
  }
  li.appendChild(a);
  return li;
}

export function showList() {
  document.documentElement.classList.remove('plays');
  $('list').hidden = false;
  $('player').hidden = true;
  const ul = $('games');
  ul.textContent = '';
  for (const g of bundled) {
    const li = card('?game=' + encodeURIComponent(g.path), titleOf(g), g.card, '');
    const a = li.firstChild;
    a.dataset.game = g.path;
    a.addEventListener('click', (e) => {
      // A plain click plays here; a new tab or window is the link's.
      if (!player || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
      e.preventDefault();
      history.pushState(null, '', a.href);
      player(g.path);
    });
    ul.appendChild(li);
  }
  showKept();
  wireOpen();
}

// Who plays a bundled game chosen on the list without leaving the page.
let player = null;
export function playFromList(fn) { player = fn; }

// "Your games": what this browser keeps, newest first, each removable.
async function showKept() {
  const ul = $('your-games');
  let games = [];
  try { games = await keptGames(); } catch (e) { games = []; }
  ul.textContent = '';
  $('yours').hidden = games.length === 0;
  for (const g of games) {
    const picture = g.card ? URL.createObjectURL(new Blob([g.card], {type: 'image/png'})) : '';
    const li = card('?kept=' + encodeURIComponent(g.id), g.title, picture, g.label);
    li.firstChild.dataset.kept = g.id;
    const remove = document.createElement('button');
    remove.textContent = 'Remove';
    remove.dataset.action = 'forget';
    remove.title = 'Remove ' + g.title + ' from this browser';
    remove.onclick = async () => {
      if (!(await askDialog(`Remove "${g.title}" from this browser? Its saves stay; to play it again, open it again.`,
                            'Remove', 'Keep'))) return;
      remove.disabled = true;
      await forgetGame(g.id);
      showKept();
    };
    li.appendChild(remove);
    ul.appendChild(li);
  }
}

// --- Open from the list -----------------------------------------------------------
// A .zip, a game file with its files, or a folder: kept in this browser,
// then played from there (?kept=ID), as if named on the command line.
async function filesChosen(list) {
  const chosen = [...list];
  if (chosen.length === 1 && /\.zip$/i.test(chosen[0].name)) {
    const files = await unzip(await chosen[0].arrayBuffer());
    return {files, label: chosen[0].name};
  }
  const files = [];
  const seen = new Set();
  for (const f of chosen) {
    const rel = (f.webkitRelativePath || f.name).replace(/\\/g, '/');
    const parts = rel.split('/').filter((p) => p && p !== '.');
    if (!parts.length || parts.includes('..')) throw new Error(rel + ': refused (a name outside its folder)');
    const name = parts.join('/');
    if (seen.has(name)) throw new Error(name + ': refused (two files of the same name)');
    seen.add(name);
    files.push([name, new Uint8Array(await f.arrayBuffer())]);
  }
  return {files, label: ''};
}
async function keepAndPlay(what, chosen) {
  try {
    const {files, label} = await chosen();
    const games = files.map(([rel]) => rel).filter((r) => /\.lvd$/i.test(r)).sort();
    if (!games.length) throw new Error('no .lvd game file among them');
    const id = await keepFiles(files, games[0], label);
    location.href = '?kept=' + encodeURIComponent(id);
  } catch (e) {
    const why = String(e.message || e);
    status(/nothing was opened$/.test(why) ? why : what + ': ' + why + '; nothing was opened');
  }
}
async function openChosen(input) {
  // (Emptying the input empties its file list: a copy first.)
  const list = [...(input.files || [])];
  input.value = '';
  if (!list.length) return;
  await keepAndPlay(list.length === 1 ? list[0].name : `${list.length} files`, () => filesChosen(list));
}
// A zip, a folder or a game file with its files dropped on the list.
export function keepDropped(dt) {
  const n = dt.files ? dt.files.length : 0;
  return keepAndPlay(n === 1 ? dt.files[0].name : `${n} files`, () => droppedFiles(dt));
}
let wired = false;
function wireOpen() {
  if (wired) return;
  wired = true;
  const files = $('open-files'), folder = $('open-folder');
  document.querySelector('[data-action="open"]').addEventListener('click', () => files.click());
  document.querySelector('[data-action="open-folder"]').addEventListener('click', () => folder.click());
  files.addEventListener('change', () => openChosen(files));
  folder.addEventListener('change', () => openChosen(folder));
}

// The page's first view without a game: the bundled games as cards (title
// and title screen, made at build time), and the games this browser keeps
// from earlier Opens.
import {$} from './options.js';
import {decodeTitle, forgetGame, keptGames} from './kept.js';

let bundled = [];   // {path, titleHex, card} from games.json

// The bundled games' paths, relative to the page.
export function bundledGames() { return bundled.map((g) => g.path); }
// The same with their titles, title screens and packs, as games.json has them.
export function bundledEntries() { return bundled; }

export async function loadGames() {
  try {
    const list = await (await fetch('games.json')).json();
    // An older list names the paths only.
    bundled = list.map((g) => (typeof g === 'string' ? {path: g, titleHex: '', card: ''} : g));
  } catch (e) {
    bundled = [];
  }
  return bundledGames();
}

function titleOf(g) {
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
  $('list').hidden = false;
  $('player').hidden = true;
  const ul = $('games');
  ul.textContent = '';
  for (const g of bundled) {
    const li = card('?game=' + encodeURIComponent(g.path), titleOf(g), g.card, '');
    li.firstChild.dataset.game = g.path;
    ul.appendChild(li);
  }
  showKept();
}

// "Your games": what this browser keeps, newest first, each removable.
async function showKept() {
  const ul = $('your-games');
  let games = [];
  try { games = await keptGames(); } catch (e) { games = []; }
  ul.textContent = '';
  $('yours').hidden = games.length === 0;
  for (const g of games) {
    const li = card('?kept=' + encodeURIComponent(g.id), g.title, '', g.label);
    li.firstChild.dataset.kept = g.id;
    const remove = document.createElement('button');
    remove.textContent = 'Remove';
    remove.dataset.action = 'forget';
    remove.title = 'Remove ' + g.title + ' from this browser';
    remove.onclick = async () => {
      remove.disabled = true;
      await forgetGame(g.id);
      showKept();
    };
    li.appendChild(remove);
    ul.appendChild(li);
  }
}

// The list of bundled games, the page's first view without a game.
import {$} from './options.js';

let bundled = [];

export function bundledGames() { return bundled; }

export async function loadGames() {
  try {
    bundled = await (await fetch('games.json')).json();
  } catch (e) {
    bundled = [];
  }
  return bundled;
}

export function showList() {
  $('list').hidden = false;
  $('player').hidden = true;
  const ul = $('games');
  ul.textContent = '';
  for (const g of bundled) {
    const li = document.createElement('li');
    const a = document.createElement('a');
    a.href = '?game=' + encodeURIComponent(g);
    a.textContent = g.replace(/^games\//, '').replace(/\/[^/]*$/, '');
    li.appendChild(a);
    ul.appendChild(li);
  }
}

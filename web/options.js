// SPDX-License-Identifier: MIT
// What the address asks for (docs/web.md's parameters), read once.
const params = new URLSearchParams(location.search);

export const options = {
  game: params.get('game'),
  seed: params.get('seed'),
  input: params.get('input'),
  shots: params.get('shots'),
  fast: params.get('fast') === '1',
  play: params.has('play'),
  home: params.get('home'),
  answerOpen: params.getAll('answer-open'),
  kept: params.get('kept'),
  watch: params.get('watch'),
};

// A link that carries any of the test contract's parameters plays in a
// folder of its own, in memory: it never reads, locks or writes the
// visitor's store, nor keeps a game, and its folder goes with the page.
const CONTRACT = ['fresh', 'home', 'input', 'answer-open', 'shots', 'fast', 'watch'];
options.ownFolder = CONTRACT.some((p) => params.has(p));

// The program folder inside the page's file system: settings and saves.
export const HOME = '/home/web';

export const $ = (id) => document.getElementById(id);

export function status(text) { $('status').textContent = text; }

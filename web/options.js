// SPDX-License-Identifier: MIT
// What the address asks for (docs/web.md's parameters), read once.
const params = new URLSearchParams(location.search);

export const options = {
  game: params.get('game'),
  seed: params.get('seed'),
  input: params.get('input'),
  shots: params.get('shots'),
  fast: params.get('fast') === '1',
  fresh: params.get('fresh') === '1',
  play: params.has('play'),
  home: params.get('home'),
  answerOpen: params.getAll('answer-open'),
  kept: params.get('kept'),
};

// The program folder inside the page's file system: settings and saves.
export const HOME = '/home/web';

export const $ = (id) => document.getElementById(id);

export function status(text) { $('status').textContent = text; }

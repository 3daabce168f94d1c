// SPDX-License-Identifier: MIT
// One tab plays on the store at a time (a Web Lock). A second tab says so
// and offers to play there instead: on request the first tab closes its
// program as the window's close does (its settings written, the store
// synchronised), says so, and only then lets the lock go, which the second
// tab was waiting for before it reads the store. When the first is in a
// stage, the second asks before it takes over.
import {api} from './contract.js';
import {askDialog} from './dialogs.js';
import {$, status} from './options.js';

const LOCK = 'leapvista-store';
const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('leapvista-store') : null;
// An answer the other tab does not give within this time is none.
const ANSWER_MS = 1500;
// How long the asking tab waits for the other to close before it says so.
const GIVE_WAY_MS = 15000;
// The scenes of a stage: play, its ends and their notices, and the pause.
const inStage = (scene) => scene >= 3 && scene <= 10;

let release = null;  // lets this tab's lock go, while it holds it
let closeProgram = null;

// Runs begin() once the store's lock is this tab's; close() closes the
// program and resolves once the store holds everything.
export function holdStore(begin, close) {
  closeProgram = close;
  const held = () => new Promise((r) => { release = r; });
  // A page being reloaded or closed may hold the lock a moment longer: a
  // few tries before the refusal.
  const attempt = (triesLeft) => navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
    if (!lock) {
      if (triesLeft > 0) setTimeout(() => attempt(triesLeft - 1), 400);
      else refused(begin, held);
      return undefined;
    }
    begin();
    return held();
  });
  attempt(5);
}

// Runs fn while no tab plays on the store (the list's Export and Import),
// holding the lock meanwhile; refuses while another tab plays.
export function whileStoreFree(fn) {
  if (!navigator.locks || !navigator.locks.request) return fn();
  return navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
    if (!lock) throw new Error('Leapvista is open in another tab of this browser: export or import the saves there.');
    return fn();
  });
}

// The tab that plays: what it plays, and giving way when asked.
if (channel) {
  channel.addEventListener('message', async (e) => {
    const m = e.data || {};
    if (!release) return;
    if (m.ask === 'state') channel.postMessage({state: {inStage: inStage(api.scene(api.frame))}});
    if (m.ask === 'take-over') {
      const letGo = release;
      release = null;
      try {
        await closeProgram();
      } finally {
        api.takenOver = true;
        status('Leapvista now plays in another tab of this browser: this one closed its game, its settings and saves kept.');
        letGo();
      }
    }
  });
}

function askState() {
  return new Promise((resolve) => {
    const timer = setTimeout(() => { channel.removeEventListener('message', on); resolve(null); }, ANSWER_MS);
    const on = (e) => {
      if (!e.data || !e.data.state) return;
      clearTimeout(timer);
      channel.removeEventListener('message', on);
      resolve(e.data.state);
    };
    channel.addEventListener('message', on);
    channel.postMessage({ask: 'state'});
  });
}

function refused(begin, held) {
  status('Leapvista is already open in another tab of this browser: both would share the same settings and saves.');
  api.refused = true;
  if (!channel) return;
  const b = document.createElement('button');
  b.dataset.action = 'take-over';
  b.textContent = 'Play here instead';
  $('status').after(b);
  b.addEventListener('click', async () => {
    const state = await askState();
    if (state && state.inStage && !(await askDialog(
      'The other tab is in a stage: what was played there since its last save is lost if this tab takes over. Play here instead?',
      'Play here', 'Keep it there'))) return;
    b.remove();
    status('Closing the game in the other tab...');
    const late = setTimeout(() => status('The other tab has not closed its game: close that tab, and this one plays.'), GIVE_WAY_MS);
    channel.postMessage({ask: 'take-over'});
    navigator.locks.request(LOCK, () => {
      clearTimeout(late);
      api.refused = false;
      status('');
      begin();
      return held();
    });
  });
}

// SPDX-License-Identifier: MIT
// The pass's sleep: every 25 ms, or back to back yielding to the page every
// 12 ms (fast=1). The first pass waits for the first gesture.
import {api} from './contract.js';
import {gestureSeen, whenGesture} from './gesture.js';
import {syncIfChanged} from './store.js';
import {whileProblemShown} from './dialogs.js';

let nextAt = 0;
let lastYield = 0;
let lastTimer = 0;
let passStart = 0;
const channel = new MessageChannel();
const waiters = [];
channel.port1.onmessage = () => { const w = waiters.shift(); if (w) w(); };
function yieldNow() { return new Promise((r) => { waiters.push(r); channel.port2.postMessage(0); }); }

// The first pass's clock starts when the program does.
export function passBegins() { passStart = performance.now(); }

export async function frameSleep(ms, fast) {
  if (!gestureSeen()) {
    await whenGesture();
    nextAt = 0;
    passStart = performance.now();
  }
  const now = performance.now();
  api.passMs.push(now - passStart);
  if (api.passMs.length > 4000) api.passMs.shift();
  syncIfChanged();
  // The game waits while a problem is shown, as behind the desktop's box.
  const problem = whileProblemShown();
  if (problem) { await problem; nextAt = 0; }
  if (fast) {
    if (now - lastYield > 12) {
      lastYield = now;
      // Now and then a timer's turn, so the page also draws and answers its
      // browser (which may take a page that never does for a hung one).
      if (now - lastTimer > 100) { lastTimer = now; await new Promise((r) => setTimeout(r, 0)); } else await yieldNow();
    }
  } else {
    nextAt = nextAt ? nextAt + ms : now + ms;
    // Far behind (a hidden tab, a dialog): start the pacing afresh.
    if (nextAt < now - 4 * ms) nextAt = now + ms;
    const wait = nextAt - now;
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    else await yieldNow();
  }
  passStart = performance.now();
}

// SPDX-License-Identifier: MIT
// What the tests read of a run (window.leapvista): the passes as the
// program reports them, the kept views as the headless player's bytes.
import './page_globals.mjs';
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {api, recordPass} from '../../../web/contract.js';
import {memFS} from './memfs.mjs';

test('each pass: its scene and the hero\'s place, null before it; done once told', () => {
  assert.equal(window.leapvista, api);
  recordPass(100, 1, false, false, 0, 0);
  recordPass(101, 3, true, true, 40, -12);
  assert.deepEqual([api.frame, api.scene(100), api.scene(101), api.scene(102), api.hero(101), api.hero(99)],
                   [101, 1, 3, null, [40, -12], null]);
  assert.equal(api.done, true);
});

test('a kept view in base64 and as bytes; null when not kept', () => {
  const FS = memFS();
  FS.mkdirTree('/shots');
  const view = new Uint8Array(224 * 224 * 3).map((_, i) => i & 255);
  FS.writeFile('/shots/000123.rgb', view);
  globalThis.Module = {FS};
  assert.equal(api.shot(123), Buffer.from(view).toString('base64'));
  assert.deepEqual(api.shotBytes(123), view);
  assert.equal(api.shot(124), null);
  assert.equal(api.readFile('/nothing'), null);
});

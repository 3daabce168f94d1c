// SPDX-License-Identifier: MIT
// What a watch link reads of a recording's comment lines.
import './page_globals.mjs';
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {recordingHeader} from '../../../web/record.js';

const digest = 'ab'.repeat(32);
test('a recording\'s seed, settings and game', () => {
  assert.deepEqual(recordingHeader(`# leapvista recording\n# seed 7\n# settings #TRUE#,#TRUE#,32\n# game ${digest} Hop Trail\n100\n110 32\n`),
                   {seed: '7', settings: '#TRUE#,#TRUE#,32', digest, title: 'Hop Trail'});
  // No settings file at the start; no game open at the first pass.
  assert.deepEqual(recordingHeader('# leapvista recording\r\n# seed 0\r\n# settings\r\n100\r\n'),
                   {seed: '0', settings: '', digest: null, title: ''});
  // Comment lines after the keys are no header's.
  assert.equal(recordingHeader(`# leapvista recording\n100\n# seed 3\n`).seed, null);
});

test('an input script that is no recording', () => {
  assert.equal(recordingHeader('# a script\n100 Space\n'), null);
  assert.equal(recordingHeader(''), null);
});

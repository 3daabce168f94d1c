// SPDX-License-Identifier: MIT
// Who a key belongs to, by what has the focus (web/keyroute.js).
import assert from 'node:assert/strict';
import test from 'node:test';
import {keyOwner, leaveHelp} from '../../../web/keyroute.js';

const at = (o) => ({panelWaiting: false, dialogOpen: false, focus: 'picture', tabIsGameKey: false, gameKey: true, ...o});

test('the owner of each key, by what has the focus', () => {
  const cases = [
    // code, shift, situation, owner
    ['Space', false, at({}), 'game'],
    ['Space', false, at({focus: 'page'}), 'game'],
    ['Space', false, at({focus: 'control'}), 'control'],
    ['Enter', false, at({focus: 'control'}), 'control'],
    ['Enter', false, at({dialogOpen: true}), 'dialog'],
    ['Escape', false, at({dialogOpen: true}), 'dialog'],
    ['Space', false, at({dialogOpen: true, focus: 'control'}), 'dialog'],
    ['Tab', false, at({dialogOpen: true}), 'dialog'],
    // The keys panel waiting for a key takes every key, Escape and Tab too.
    ['Escape', false, at({dialogOpen: true, panelWaiting: true}), 'panel'],
    ['Tab', false, at({dialogOpen: true, panelWaiting: true}), 'panel'],
    // Tab leaves the picture, unless the game has it; Shift+Tab always does.
    ['Tab', false, at({}), 'leave'],
    ['Tab', true, at({}), 'leave'],
    ['Tab', false, at({tabIsGameKey: true}), 'game'],
    ['Tab', true, at({tabIsGameKey: true}), 'leave'],
    ['Tab', false, at({tabIsGameKey: true, focus: 'control'}), 'control'],
    // A key the program has no code for is nobody's.
    ['Lang1', false, at({gameKey: false}), 'none'],
  ];
  for (const [code, shift, situation, want] of cases) {
    assert.equal(keyOwner(code, shift, situation), want, `${shift ? 'Shift+' : ''}${code} with ${JSON.stringify(situation)}`);
  }
});

test('the help names the way out of the picture that works', () => {
  assert.deepEqual(leaveHelp(false)[0], 'Tab');
  assert.deepEqual(leaveHelp(true)[0], 'Shift+Tab');
});

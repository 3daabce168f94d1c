// SPDX-License-Identifier: MIT
// Saves a player can keep: what counts as a save of its title, and Import's
// all-or-nothing rules, over an in-memory file system.
import './page_globals.mjs';
import assert from 'node:assert/strict';
import {beforeEach, test} from 'node:test';
import {importSaves, saveFiles, saveProblem} from '../../../web/store.js';
import {makeZip} from '../zips.mjs';
import {memFS} from './memfs.mjs';

// A save as the player writes it: the title (CP932) and three numbers,
// each a 2-byte type tag and its value.
function save(title, {tag = 2} = {}) {
  const t = Buffer.from(title, 'latin1');
  const b = Buffer.alloc(16 + t.length);
  b.writeUInt16LE(8, 0);
  b.writeUInt16LE(t.length, 2);
  t.copy(b, 4);
  for (const at of [4, 8, 12]) { b.writeUInt16LE(tag, at + t.length); b.writeInt16LE(at, at + t.length + 2); }
  return new Uint8Array(b);
}

test('a save of its title, or why not', () => {
  assert.equal(saveProblem('Hop Trail.sav', save('Hop Trail')), null);
  assert.equal(saveProblem('Other.sav', save('Hop Trail')), 'it holds the save of "Hop Trail"');
  assert.equal(saveProblem('Hop Trail.sav', save('Hop Trail').subarray(0, 20)), 'it is cut short (20 bytes; its title asks for 25)');
  assert.equal(saveProblem('Hop Trail.sav', save('Hop Trail', {tag: 3})), 'its numbers are damaged');
  assert.equal(saveProblem('x.sav', new Uint8Array([1, 0, 0, 0])), 'it does not begin with a title');
});

let FS;
beforeEach(() => {
  FS = memFS();
  FS.mkdirTree('/home/web/system');
  globalThis.Module = {FS};
});
const text = (p) => new TextDecoder().decode(FS.files.get(p));

test('a zip of a desktop program folder: its settings and saves, nothing else', async () => {
  const zip = makeZip([['leapvista/system/config.dat', Buffer.from('#FALSE#\r\n')], ['leapvista/Hop Trail.sav', Buffer.from(save('Hop Trail'))],
                       ['leapvista/notes.txt', Buffer.from('not ours')]], {utf8: true});
  const names = await importSaves([['saves.zip', new Uint8Array(zip)]], () => assert.fail('nothing to replace'));
  assert.deepEqual(names.sort(), ['Hop Trail.sav', 'system/config.dat']);
  assert.equal(text('/home/web/system/config.dat'), '#FALSE#\r\n');
  assert.equal(FS.files.has('/home/web/notes.txt'), false);
  assert.deepEqual(saveFiles().map(([n]) => n).sort(), ['Hop Trail.sav', 'system/config.dat']);
});

test('one damaged save refuses the whole import, changing nothing', async () => {
  FS.writeFile('/home/web/A.sav', save('A'));
  const before = new Map(FS.files);
  await assert.rejects(importSaves([['B.sav', save('B')], ['C.sav', save('Z')]], () => true),
                       /^Error: C\.sav: not a save this player can read \(it holds the save of "Z"\); nothing was imported$/);
  await assert.rejects(importSaves([['config.dat', new Uint8Array(65 * 1024)]], () => true), /larger than 65536 bytes/);
  await assert.rejects(importSaves([['readme.txt', new Uint8Array(3)]], () => true), /no settings .* or saves/);
  assert.deepEqual(FS.files, before);
});

test('a save this browser holds is replaced only when the player says so', async () => {
  FS.writeFile('/home/web/A.sav', save('A'));
  const other = save('A');
  other[other.length - 1] = 9;
  let asked = null;
  assert.deepEqual(await importSaves([['A.sav', other]], (r) => { asked = r; return false; }), []);
  assert.deepEqual(asked, ['A.sav']);
  assert.notDeepEqual(FS.files.get('/home/web/A.sav'), other);
  assert.deepEqual(await importSaves([['A.sav', other]], () => true), ['A.sav']);
  assert.deepEqual(FS.files.get('/home/web/A.sav'), other);
  // The same bytes again: nothing to ask.
  assert.deepEqual(await importSaves([['A.sav', other]], () => assert.fail('asked')), ['A.sav']);
});

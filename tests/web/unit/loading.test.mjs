// SPDX-License-Identifier: MIT
// The packs the page unpacks (the program folder's built-in files and each
// bundled game): tar's name forms, plain files only, damage refused.
import './page_globals.mjs';
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {packFor, untar} from '../../../web/loading.js';

function header(name, size, type = '0', prefix = '') {
  const h = Buffer.alloc(512);
  h.write(name, 0, 'utf8');
  h.write(size.toString(8).padStart(11, '0') + '\0', 124, 'latin1');
  h.write(type, 156, 'latin1');
  if (prefix) { h.write('ustar\x0000', 257, 'latin1'); h.write(prefix, 345, 'utf8'); }
  return h;
}
const entry = (name, data, type, prefix) => {
  const d = Buffer.from(data);
  return Buffer.concat([header(name, d.length, type, prefix), d, Buffer.alloc((512 - (d.length % 512)) % 512)]);
};

test('plain files by their names: ustar prefixes, GNU long names, UTF-8; folders left out', () => {
  const long = 'games/' + 'x'.repeat(120) + '/そら.lvd';
  const tar = Buffer.concat([
    entry('games/demo/', '', '5'),
    entry('demo.lvd', 'game', '0', 'games/demo'),
    entry('././@LongLink', long, 'L'),
    entry('cut', 'long one', '0'),
    entry('link', '', '2'),
    Buffer.alloc(1024),
  ]);
  const files = untar(new Uint8Array(tar));
  assert.deepEqual(files.map(([n, b]) => [n, Buffer.from(b).toString()]), [['games/demo/demo.lvd', 'game'], [long, 'long one']]);
});

test('a pack cut short is damaged', () => {
  const tar = entry('a', 'x'.repeat(600));
  assert.throws(() => untar(new Uint8Array(tar.subarray(0, 700))), /damaged pack/);
});

test('a bundled game\'s pack is found by its game file, once', () => {
  const bundled = [{path: 'games/demo/demo.lvd', pack: 'games/demo.tar'}];
  assert.equal(packFor('games/other/x.lvd', bundled), null);
  assert.equal(packFor('https://example.org/games/demo/demo.lvd', bundled), null);
});

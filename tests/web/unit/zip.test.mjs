// SPDX-License-Identifier: MIT
// The page's zip reader: names as the player knows them, the bounds, and
// every hostile shape refused by name, without a browser.
import assert from 'node:assert/strict';
import {Duplex} from 'node:stream';
import {test} from 'node:test';
import zlib from 'node:zlib';
import {TOTAL_LIMIT, makeZip, unzip} from '../../../web/zip.js';
import {makeZip as testZip} from '../zips.mjs';

const bytes = (s) => new TextEncoder().encode(s);
// The browser's raw inflate, where this node lacks it: zlib's, as a web
// stream pair.
let raw = false;
try { new DecompressionStream('deflate-raw'); } catch (e) {
  const Native = globalThis.DecompressionStream;
  if (Duplex.toWeb) {
    globalThis.DecompressionStream = function (format) {
      if (format !== 'deflate-raw') return new Native(format);
      const pair = Duplex.toWeb(zlib.createInflateRaw());
      return {readable: pair.readable, writable: pair.writable};
    };
  } else raw = 'this node has no raw inflate stream';
}
const open = async (b) => unzip(b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength));

test('what Export writes reads back, names in UTF-8, byte for byte', async () => {
  const files = [['system/config.dat', bytes('#TRUE#\r\n')], ['そらのさんぽ.sav', new Uint8Array([8, 0, 1, 2, 255])]];
  const back = await unzip(await makeZip(files).arrayBuffer());
  assert.deepEqual(back.map(([n, b]) => [n, [...b]]), files.map(([n, b]) => [n, [...b]]));
});

test('names without the UTF-8 flag: UTF-8 if they read as it, else CP932', {skip: raw}, async () => {
  const cp932 = Buffer.from([0x82, 0xbb, 0x82, 0xe7, 0x2f, 0x61]);  // "そら/a" in CP932
  const back = await open(testZip([[cp932, Buffer.from('x')], ['é/b', Buffer.from('y')]]));
  assert.deepEqual(back.map(([n]) => n), ['そら/a', 'é/b']);
});

test('hostile zips are refused by name, nothing unpacked', {skip: raw}, async () => {
  const x = Buffer.from('x');
  const cases = [
    [[['g/../../evil', x]], /^g\/\.\.\/\.\.\/evil: refused \(a name with "\.\.", outside its folder\)$/],
    [[['/etc/passwd', x]], /^\/etc\/passwd: refused \(an absolute name\)$/],
    [[['C:\\x', x]], /^C:\/x: refused \(an absolute name\)$/],
    [[['a', x], ['a', x]], /^a: refused \(the zip holds two files of the same name\)$/],
    [[['a', x], ['a/b', x]], /^a: refused \(the zip holds a file and a folder of the same name\)$/],
    [[['big', x, {size: 65 * 1024 * 1024}]], /^big: refused \(it unpacks to 65 MiB; an entry may hold at most 64 MiB\)$/],
    [Array.from({length: 5}, (_, i) => ['p' + i, x, {size: 60 * 1024 * 1024}]), /^p4: refused \(the entries unpack to more than 256 MiB in all\)$/],
    [[['bomb', Buffer.alloc(200000), {size: 1000}]], /^bomb: damaged zip entry \(it unpacks to more than the 1,000 bytes its directory declares\)$/],
    [[['short', Buffer.alloc(5000), {size: 6000}]], /^short: damaged zip entry \(it unpacks to fewer bytes than its directory declares\)$/],
    [[['sum', Buffer.from('abc'), {crc: 1}]], /^sum: damaged zip entry \(its check sum differs\)$/],
  ];
  for (const [files, want] of cases) await assert.rejects(open(testZip(files)), (e) => want.test(e.message), String(want));
  await assert.rejects(open(Buffer.from('not a zip at all, no end record here')), /not a zip file/);
  assert.equal(TOTAL_LIMIT, 256 * 1024 * 1024);
});

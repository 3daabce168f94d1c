// SPDX-License-Identifier: MIT
// Zips as the browser tests build them: [name bytes, data] entries, deflated
// (or stored, or with sizes as given, for the damaged and hostile cases).
import zlib from 'node:zlib';

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
export function crc32(b) {
  let c = 0xffffffff;
  for (const x of b) c = crcTable[(c ^ x) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// Each entry: [name, data] or [name, data, {packed, size, crc}] where packed
// is the deflated bytes to put in (and size, crc what the directory says).
export function makeZip(files, {utf8 = false} = {}) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [nameIn, data, over = {}] of files) {
    const name = Buffer.isBuffer(nameIn) ? nameIn : Buffer.from(nameIn);
    const packed = over.packed || zlib.deflateRawSync(data);
    const size = over.size ?? data.length;
    const crc = over.crc ?? crc32(data);
    const flags = utf8 ? 0x800 : 0;
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0); head.writeUInt16LE(20, 4); head.writeUInt16LE(flags, 6); head.writeUInt16LE(8, 8);
    head.writeUInt32LE(crc, 14); head.writeUInt32LE(packed.length, 18); head.writeUInt32LE(size, 22);
    head.writeUInt16LE(name.length, 26);
    const cen = Buffer.alloc(46);
    cen.writeUInt32LE(0x02014b50, 0); cen.writeUInt16LE(20, 4); cen.writeUInt16LE(20, 6); cen.writeUInt16LE(flags, 8);
    cen.writeUInt16LE(8, 10);
    cen.writeUInt32LE(crc, 16); cen.writeUInt32LE(packed.length, 20); cen.writeUInt32LE(size, 24);
    cen.writeUInt16LE(name.length, 28); cen.writeUInt32LE(offset, 42);
    locals.push(head, name, packed);
    centrals.push(cen, name);
    offset += head.length + name.length + packed.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(files.length, 8); end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

// A zip read back: [name, data] entries (stored or deflated).
export function readZip(b) {
  let end = -1;
  for (let i = b.length - 22; i >= 0; --i) if (b.readUInt32LE(i) === 0x06054b50) { end = i; break; }
  if (end < 0) throw new Error('not a zip');
  const count = b.readUInt16LE(end + 10);
  let at = b.readUInt32LE(end + 16);
  const out = [];
  for (let n = 0; n < count; ++n) {
    const method = b.readUInt16LE(at + 10), csize = b.readUInt32LE(at + 20);
    const nlen = b.readUInt16LE(at + 28), xlen = b.readUInt16LE(at + 30), clen = b.readUInt16LE(at + 32);
    const local = b.readUInt32LE(at + 42);
    const name = b.toString('utf8', at + 46, at + 46 + nlen);
    at += 46 + nlen + xlen + clen;
    const start = local + 30 + b.readUInt16LE(local + 26) + b.readUInt16LE(local + 28);
    const data = b.subarray(start, start + csize);
    out.push([name, method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data)]);
  }
  return out;
}

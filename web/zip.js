// SPDX-License-Identifier: MIT
// Reads a .zip's entries (stored or deflated, the inflate is the browser's
// DecompressionStream); names in UTF-8 when flagged, else UTF-8 if they read
// as such, else CP932. Each entry is inflated as a stream, a kilobyte of
// compressed data at a time, against the size its directory declares: one
// that unpacks to more is refused as soon as it does, so memory stays within
// the declared sizes, which are bounded per entry and in all.
export const ENTRY_LIMIT = 64 * 1024 * 1024;
export const TOTAL_LIMIT = 256 * 1024 * 1024;
const FEED = 1024;

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
export function crc32(b) {
  let c = 0xffffffff;
  for (let i = 0; i < b.length; ++i) c = crcTable[(c ^ b[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const mib = (n) => (n / (1024 * 1024)).toLocaleString('en') + ' MiB';

// The entry's bytes, or a thrown reason.
async function inflate(name, data, size) {
  const out = new Uint8Array(size);
  let fed = 0, got = 0;
  const source = new ReadableStream({
    pull(c) {
      if (fed >= data.length) { c.close(); return; }
      c.enqueue(data.subarray(fed, fed + FEED));
      fed += FEED;
    },
  }, {highWaterMark: 0});
  const reader = source.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  for (;;) {
    let r;
    try {
      r = await reader.read();
    } catch (e) {
      throw new Error(name + ': damaged zip entry (its compressed data does not unpack)');
    }
    if (r.done) break;
    if (got + r.value.length > size) {
      reader.cancel().catch(() => {});
      throw new Error(name + ': damaged zip entry (it unpacks to more than the ' + size.toLocaleString('en') +
                      ' bytes its directory declares)');
    }
    out.set(r.value, got);
    got += r.value.length;
  }
  if (got !== size) throw new Error(name + ': damaged zip entry (it unpacks to fewer bytes than its directory declares)');
  return out;
}

// The entry's name as a relative path, or a thrown reason: no name that
// climbs out of the folder, starts at a root, or names a drive.
function checkedName(name) {
  const n = name.replace(/\\/g, '/');
  if (n.startsWith('/') || /^[A-Za-z]:/.test(n)) throw new Error(n + ': refused (an absolute name)');
  const parts = n.split('/').filter((p) => p !== '' && p !== '.');
  if (parts.includes('..')) throw new Error(n + ': refused (a name with "..", outside its folder)');
  if (!parts.length) throw new Error('"' + n + '": refused (an empty name)');
  return parts.join('/');
}

export async function unzip(buffer) {
  const b = new Uint8Array(buffer);
  const dv = new DataView(b.buffer, b.byteOffset, b.byteLength);
  let end = -1;
  for (let i = b.length - 22; i >= Math.max(0, b.length - 22 - 65535); --i) {
    if (dv.getUint32(i, true) === 0x06054b50) { end = i; break; }
  }
  if (end < 0) throw new Error('not a zip file (no end record)');
  const count = dv.getUint16(end + 10, true);
  let at = dv.getUint32(end + 16, true);
  const utf8 = new TextDecoder('utf-8', {fatal: true});
  const sjis = new TextDecoder('shift_jis');
  // The directory first: names and sizes are checked before anything is
  // inflated.
  const entries = [];
  const files = new Set(), folders = new Set();
  let total = 0;
  const clash = (n, what) => { throw new Error(n + ': refused (the zip holds ' + what + ' of the same name)'); };
  for (let n = 0; n < count; ++n) {
    if (at + 46 > b.length || dv.getUint32(at, true) !== 0x02014b50) throw new Error('damaged zip directory');
    const flags = dv.getUint16(at + 8, true);
    const method = dv.getUint16(at + 10, true);
    const crc = dv.getUint32(at + 16, true);
    const csize = dv.getUint32(at + 20, true);
    const usize = dv.getUint32(at + 24, true);
    const nlen = dv.getUint16(at + 28, true);
    const xlen = dv.getUint16(at + 30, true);
    const clen = dv.getUint16(at + 32, true);
    const local = dv.getUint32(at + 42, true);
    if (at + 46 + nlen > b.length) throw new Error('damaged zip directory');
    const rawName = b.subarray(at + 46, at + 46 + nlen);
    let raw;
    if (flags & 0x800) {
      try { raw = utf8.decode(rawName); } catch (e) { throw new Error('damaged zip directory (a name is not UTF-8)'); }
    } else {
      try { raw = utf8.decode(rawName); } catch (e) { raw = sjis.decode(rawName); }
    }
    at += 46 + nlen + xlen + clen;
    const folder = raw.replace(/\\/g, '/').endsWith('/');
    const name = checkedName(raw);
    const parts = name.split('/');
    for (let i = 1; i < parts.length; ++i) {
      const up = parts.slice(0, i).join('/');
      if (files.has(up)) clash(up, 'a file and a folder');
      folders.add(up);
    }
    if (folder) {
      if (files.has(name)) clash(name, 'a file and a folder');
      folders.add(name);
      continue;
    }
    if (files.has(name)) clash(name, 'two files');
    if (folders.has(name)) clash(name, 'a file and a folder');
    files.add(name);
    if (flags & 1) throw new Error(name + ': encrypted entries are not read');
    if (method !== 0 && method !== 8) throw new Error(name + ': zip method ' + method + ' is not read');
    if (usize > ENTRY_LIMIT) throw new Error(name + ': refused (it unpacks to ' + mib(usize) + '; an entry may hold at most ' + mib(ENTRY_LIMIT) + ')');
    total += usize;
    if (total > TOTAL_LIMIT) throw new Error(name + ': refused (the entries unpack to more than ' + mib(TOTAL_LIMIT) + ' in all)');
    entries.push({name, method, crc, csize, usize, local});
  }
  const out = [];
  for (const e of entries) {
    const {name, local} = e;
    if (local + 30 > b.length || dv.getUint32(local, true) !== 0x04034b50) throw new Error(name + ': damaged zip entry');
    const start = local + 30 + dv.getUint16(local + 26, true) + dv.getUint16(local + 28, true);
    if (start + e.csize > b.length) throw new Error(name + ': zip entry cut short');
    const data = b.subarray(start, start + e.csize);
    let bytes;
    if (e.method === 0) {
      if (e.csize !== e.usize) throw new Error(name + ': damaged zip entry (size)');
      bytes = data.slice();
    } else bytes = await inflate(name, data, e.usize);
    if (crc32(bytes) !== e.crc) throw new Error(name + ': damaged zip entry (its check sum differs)');
    out.push([name, bytes]);
  }
  return out;
}

// A zip of [name, bytes] entries, stored (the files are small), names in
// UTF-8: what Export writes.
export function makeZip(files) {
  const enc = new TextEncoder();
  const parts = [], dir = [];
  let offset = 0;
  for (const [name, data] of files) {
    const n = enc.encode(name);
    const crc = crc32(data);
    const head = new DataView(new ArrayBuffer(30));
    head.setUint32(0, 0x04034b50, true); head.setUint16(4, 20, true); head.setUint16(6, 0x800, true);
    head.setUint32(14, crc, true); head.setUint32(18, data.length, true); head.setUint32(22, data.length, true);
    head.setUint16(26, n.length, true);
    const cen = new DataView(new ArrayBuffer(46));
    cen.setUint32(0, 0x02014b50, true); cen.setUint16(4, 20, true); cen.setUint16(6, 20, true); cen.setUint16(8, 0x800, true);
    cen.setUint32(16, crc, true); cen.setUint32(20, data.length, true); cen.setUint32(24, data.length, true);
    cen.setUint16(28, n.length, true); cen.setUint32(42, offset, true);
    parts.push(new Uint8Array(head.buffer), n, data);
    dir.push(new Uint8Array(cen.buffer), n);
    offset += 30 + n.length + data.length;
  }
  const dirLen = dir.reduce((s, p) => s + p.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true); end.setUint16(8, files.length, true); end.setUint16(10, files.length, true);
  end.setUint32(12, dirLen, true); end.setUint32(16, offset, true);
  return new Blob([...parts, ...dir, new Uint8Array(end.buffer)], {type: 'application/zip'});
}

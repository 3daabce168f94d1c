// Reads a .zip's entries (stored or deflated, the inflate is the browser's);
// names in UTF-8 when flagged, else in CP932.
export async function unzip(buffer) {
  const b = new Uint8Array(buffer);
  const dv = new DataView(buffer);
  let end = -1;
  for (let i = b.length - 22; i >= Math.max(0, b.length - 22 - 65535); --i) {
    if (dv.getUint32(i, true) === 0x06054b50) { end = i; break; }
  }
  if (end < 0) throw new Error('not a zip file (no end record)');
  const count = dv.getUint16(end + 10, true);
  let at = dv.getUint32(end + 16, true);
  const utf8 = new TextDecoder('utf-8', {fatal: true});
  const sjis = new TextDecoder('shift_jis');
  const out = [];
  for (let n = 0; n < count; ++n) {
    if (at + 46 > b.length || dv.getUint32(at, true) !== 0x02014b50) throw new Error('damaged zip directory');
    const flags = dv.getUint16(at + 8, true);
    const method = dv.getUint16(at + 10, true);
    const csize = dv.getUint32(at + 20, true);
    const usize = dv.getUint32(at + 24, true);
    const nlen = dv.getUint16(at + 28, true);
    const xlen = dv.getUint16(at + 30, true);
    const clen = dv.getUint16(at + 32, true);
    const local = dv.getUint32(at + 42, true);
    const rawName = b.subarray(at + 46, at + 46 + nlen);
    let name;
    if (flags & 0x800) name = utf8.decode(rawName);
    else {
      try { name = utf8.decode(rawName); } catch (e) { name = sjis.decode(rawName); }
    }
    at += 46 + nlen + xlen + clen;
    name = name.replace(/\\/g, '/');
    if (name.endsWith('/')) continue;
    if (flags & 1) throw new Error(name + ': encrypted entries are not read');
    if (local + 30 > b.length || dv.getUint32(local, true) !== 0x04034b50) throw new Error(name + ': damaged zip entry');
    const start = local + 30 + dv.getUint16(local + 26, true) + dv.getUint16(local + 28, true);
    if (start + csize > b.length) throw new Error(name + ': zip entry cut short');
    const data = b.subarray(start, start + csize);
    let bytes;
    if (method === 0) bytes = data.slice();
    else if (method === 8) {
      try {
        const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        bytes = new Uint8Array(await new Response(stream).arrayBuffer());
      } catch (e) {
        throw new Error(name + ': damaged zip entry (its compressed data does not unpack)');
      }
    } else throw new Error(name + ': zip method ' + method + ' is not read');
    if (bytes.length !== usize) throw new Error(name + ': damaged zip entry (size)');
    out.push([name, bytes]);
  }
  return out;
}

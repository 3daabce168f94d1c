// SPDX-License-Identifier: MIT
// What the player needs before its first frame, fetched compressed (gzip
// files beside the plain ones, inflated here by the browser's
// DecompressionStream, so any static host will do) and all at once, with a
// bar of the bytes come and still to come. What the title does not need
// (the other games, the tune's soundfont) waits until it shows.
import {$} from './options.js';
import {firstGesture, gestureSeen, onGesture} from './gesture.js';
import {LIMITS, capped, fetchStream, watchTransfers} from './fetching.js';

const parts = new Set();   // {got, total, done} of each transfer begun
let shown = false;
watchTransfers({start(p) { parts.add(p); update(); }, changed: update});

function update() {
  if (!shown) return;
  let got = 0, total = 0, unknown = false;
  // A transfer whose length is not known yet (its server has not answered,
  // or tells none), or that has all its bytes but not its end, leaves the
  // bar without an end: it never looks finished while bytes are awaited.
  for (const p of parts) {
    got += p.got;
    total += Math.max(p.total, p.got);
    unknown ||= !p.done && (!p.total || p.got >= p.total);
  }
  const bar = $('loading-bar');
  const mb = (n) => (n / 1e6).toFixed(2);
  if (unknown) {
    bar.removeAttribute('value');
    $('loading-text').textContent = parts.size ? `Loading: ${mb(got)} MB` : 'Loading';
  } else {
    bar.max = total || 1;
    bar.value = got;
    $('loading-text').textContent = `Loading: ${mb(got)} of ${mb(total)} MB`;
  }
}

// Shown over the picture until its first frame; a key or a tap meanwhile
// starts the game as soon as it is there.
export function showLoading() {
  shown = true;
  $('loading').hidden = false;
  $('press').hidden = true;
  update();
  onGesture(() => { $('loading-note').textContent = 'It starts as soon as it is loaded.'; });
  window.addEventListener('keydown', keyWhileLoading);
}
// The program reads no keys before its first frame: any key is the start.
// (After the keys' own handler, which takes it once the program runs.)
function keyWhileLoading() { setTimeout(() => { if (shown) firstGesture(); }, 0); }
export function loadingDone() {
  if (!shown) return;
  shown = false;
  window.removeEventListener('keydown', keyWhileLoading);
  $('loading').hidden = true;
  if (!gestureSeen()) $('press').hidden = false;
}

// The body of url, inflated: its .gz when the browser inflates, else (or
// when there is no .gz) the plain file. A server that already decoded the
// gzip (Content-Encoding) hands over plain bytes: the gzip magic decides.
// Both the bytes fetched and the bytes inflated are bounded by `limit`.
async function body(url, limit) {
  let s = null;
  if (typeof DecompressionStream === 'function') {
    try { s = await fetchStream(url + '.gz', limit, {shown: url}); } catch (e) { s = null; }
  }
  if (!s) s = await fetchStream(url, limit);
  const reader = s.stream.getReader();
  let first = await reader.read();
  const rest = new ReadableStream({
    async pull(c) {
      const chunk = first || await reader.read();
      first = null;
      if (chunk.done) c.close();
      else c.enqueue(chunk.value);
    },
    cancel(why) { reader.cancel(why); },
  });
  const v = first.value;
  const gzipped = !first.done && v.length >= 2 && v[0] === 0x1f && v[1] === 0x8b;
  return gzipped ? capped(rest.pipeThrough(new DecompressionStream('gzip')), limit, url) : rest;
}

export async function fetchBytes(url, limit = LIMITS.program) {
  return new Uint8Array(await new Response(await body(url, limit)).arrayBuffer());
}

// The program's WebAssembly, compiled while it arrives.
export async function compileWasm(url) {
  const stream = await body(url, LIMITS.program);
  if (WebAssembly.compileStreaming) {
    return WebAssembly.compileStreaming(new Response(stream, {headers: {'Content-Type': 'application/wasm'}}));
  }
  return WebAssembly.compile(await new Response(stream).arrayBuffer());
}

// The files of a pack (a tar): [name, bytes], names in UTF-8; folders and
// anything else but plain files left out.
export function untar(bytes) {
  const utf8 = new TextDecoder('utf-8');
  const text = (b) => { const end = b.indexOf(0); return utf8.decode(end < 0 ? b : b.subarray(0, end)); };
  const out = [];
  let longName = null;
  for (let at = 0; at + 512 <= bytes.length;) {
    const h = bytes.subarray(at, at + 512);
    if (h.every((b) => b === 0)) break;
    let name = text(h.subarray(0, 100));
    const size = parseInt(text(h.subarray(124, 136)).trim() || '0', 8);
    const type = h[156];
    // POSIX ustar keeps a prefix of long names; GNU's own format does not.
    if (text(h.subarray(257, 263)) === 'ustar' && h[263] === 0x30) {
      const prefix = text(h.subarray(345, 500));
      if (prefix) name = prefix + '/' + name;
    }
    at += 512;
    if (!(size >= 0) || at + size > bytes.length) throw new Error('damaged pack');
    const data = bytes.subarray(at, at + size);
    at += Math.ceil(size / 512) * 512;
    if (type === 0x4c) { longName = text(data); continue; }  // 'L': the next entry's name
    if (longName !== null) { name = longName; longName = null; }
    if (type === 0x30 || type === 0) out.push([name, data]);
  }
  return out;
}

// Writes a pack's files under root in the page's file system.
export function writePack(root, files) {
  const FS = Module.FS;
  const base = root.replace(/\/+$/, '');
  if (base) FS.mkdirTree(base);
  for (const [name, bytes] of files) {
    const parts = name.split('/').filter((p) => p && p !== '.');
    if (!parts.length || parts.includes('..')) continue;
    let dir = base;
    for (let i = 0; i < parts.length - 1; ++i) {
      dir += '/' + parts[i];
      try { FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    FS.writeFile(dir + '/' + parts[parts.length - 1], bytes);
  }
}

// --- The bundled games' packs ---------------------------------------------
const packs = new Map();  // game folder ('games/demo') -> promise of its files

// The pack of the bundled game at path ('games/demo/demo.lvd', a leading
// '/' allowed), or null when it is none of theirs.
export function packFor(path, bundled) {
  const rel = path.replace(/^\/+/, '');
  const g = bundled.find((b) => b.path === rel);
  if (!g || !g.pack) return null;
  const folder = rel.replace(/\/[^/]*$/, '');
  if (!packs.has(folder)) {
    packs.set(folder, fetchBytes(g.pack, LIMITS.pack).then(untar).catch((e) => { packs.delete(folder); throw e; }));
  }
  return {folder, files: packs.get(folder)};
}
// A pack once written: its bytes need not stay.
export function packWritten(folder) { packs.delete(folder); }

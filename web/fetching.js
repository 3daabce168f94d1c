// SPDX-License-Identifier: MIT
// Every fetch of the page goes through here. Each reads at most a stated
// bound (a file larger than it is refused, naming the bound, and never held
// whole), ends a transfer that stalls or trickles, naming the address, and
// names what the server said when it says no. No DOM: the tests run it
// under node as well.
const MiB = 1024 * 1024;

// The most the page reads of each kind of file: the zips' bounds (64 MiB a
// file, 256 MiB in all), or a smaller one that fits the file.
export const LIMITS = {
  program: {bytes: 64 * MiB, what: 'a file of the player'},
  pack: {bytes: 256 * MiB, what: 'a bundled game'},
  gamesList: {bytes: 1 * MiB, what: 'the list of games'},
  inputScript: {bytes: 16 * MiB, what: 'an input script'},
  home: {bytes: 64 * MiB, what: 'a program folder\'s zip'},
  gameFile: {bytes: 16 * MiB, what: 'a game file'},
  gameZip: {bytes: 256 * MiB, what: 'a game\'s zip'},
  namedFile: {bytes: 64 * MiB, what: 'a file a game names'},
  soundfont: {bytes: 64 * MiB, what: 'the soundfont'},
  about: {bytes: 64 * 1024, what: 'the build\'s description'},
};

// A transfer that brings less than this in any such span is ended.
export const STALL_BYTES = 16 * 1024;
export const STALL_MS = 15000;

const mib = (n) => (n % MiB === 0 ? (n / MiB) + ' MiB' : n.toLocaleString('en') + ' bytes');
export const tooLarge = (shown, limit) =>
  `${shown}: refused (larger than ${mib(limit.bytes)}, the most this page reads of ${limit.what})`;
const stalled = (shown, stallBytes, stallMs) =>
  `${shown}: the server stopped sending (less than ${stallBytes / 1024} KiB in ${stallMs / 1000} s); the load was ended`;

// Whoever shows the transfers (the loading bar): start(part) as each one
// begins, before the server answers; changed() as its bytes come.
let watcher = null;
export function watchTransfers(w) { watcher = w; }

// The body of url as a stream of at most limit.bytes bytes. Throws (or the
// stream errors) with a message naming `shown` (the address as the player
// gave it) and the bound, the stall or the server's answer; `status` holds
// the HTTP status of an answer that is no file.
export async function fetchStream(url, limit, {shown = url, stallMs = STALL_MS, stallBytes = STALL_BYTES} = {}) {
  const part = {got: 0, total: 0, done: false};
  const end = () => {
    if (part.done) return;
    part.done = true;
    clearInterval(timer);
    if (watcher) watcher.changed();
  };
  const abort = new AbortController();
  let late = false, mark = 0;
  const timer = setInterval(() => {
    if (part.got - mark < stallBytes) {
      late = true;
      abort.abort();
    }
    mark = part.got;
  }, stallMs);
  if (watcher) watcher.start(part);
  let r;
  try {
    r = await fetch(url, {signal: abort.signal});
  } catch (e) {
    end();
    throw new Error(late ? stalled(shown, stallBytes, stallMs)
                         : `${shown}: cannot be fetched (the server cannot be reached, or does not let this page read it)`);
  }
  if (!r.ok) {
    end();
    abort.abort();
    throw Object.assign(new Error(`${shown}: cannot be fetched (HTTP ${r.status})`), {status: r.status});
  }
  const declared = Number(r.headers.get('Content-Length')) || 0;
  if (declared > limit.bytes) {
    end();
    abort.abort();
    throw new Error(tooLarge(shown, limit));
  }
  part.total = declared;
  if (watcher) watcher.changed();
  const reader = r.body.getReader();
  const stream = new ReadableStream({
    async pull(c) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (e) {
        end();
        c.error(new Error(late ? stalled(shown, stallBytes, stallMs) : `${shown}: the transfer broke off (${e.message || e})`));
        return;
      }
      if (chunk.done) {
        end();
        c.close();
        return;
      }
      part.got += chunk.value.length;
      if (part.got > limit.bytes) {
        end();
        abort.abort();
        c.error(new Error(tooLarge(shown, limit)));
        return;
      }
      if (watcher) watcher.changed();
      c.enqueue(chunk.value);
    },
    cancel(why) {
      end();
      abort.abort(why);
    },
  }, {highWaterMark: 0});
  return {response: r, stream};
}

// The whole body of url, within the bound.
export async function fetchBounded(url, limit, opts) {
  const {stream} = await fetchStream(url, limit, opts);
  const parts = [];
  let got = 0;
  const reader = stream.getReader();
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    parts.push(value);
    got += value.length;
  }
  const out = new Uint8Array(got);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

// The address of a file a fetched game file names: inside the game file's
// own folder only. An absolute address, a name from the root, or one that
// leaves the folder once its escapes are decoded (%2e%2e/) is refused, by
// name, before any request is made.
export function namedFileUrl(gameUrl, name) {
  const refuse = (why) => { throw new Error(`${name}: refused (${why})`); };
  if (/^[a-z][a-z0-9+.-]*:/i.test(name)) refuse('an address of its own; a game names files inside its folder');
  if (/^[/\\]/.test(name)) refuse('a name from the root, outside the game folder');
  let decoded;
  try { decoded = decodeURIComponent(name); } catch (e) { decoded = name; }
  if (decoded.split(/[/\\]/).includes('..') || name.split(/[/\\]/).includes('..')) refuse('a name outside the game folder');
  if (/^[a-z][a-z0-9+.-]*:/i.test(decoded) || /^[/\\]/.test(decoded)) refuse('a name outside the game folder');
  const folder = new URL('.', gameUrl);
  // "#" and "?" are part of a file's name here, never a fragment or a query.
  const url = new URL(name.replace(/#/g, '%23').replace(/\?/g, '%3F'), folder);
  if (url.origin !== folder.origin || !url.pathname.startsWith(folder.pathname)) refuse('a name outside the game folder');
  return url.href;
}

// A stream of at most limit.bytes bytes (an inflated body's bound).
export function capped(stream, limit, shown) {
  let got = 0;
  return stream.pipeThrough(new TransformStream({
    transform(chunk, c) {
      got += chunk.length;
      if (got > limit.bytes) c.error(new Error(tooLarge(shown, limit)));
      else c.enqueue(chunk);
    },
  }));
}

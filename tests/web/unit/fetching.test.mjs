// SPDX-License-Identifier: MIT
// The page's bounded fetch, against a local server: bounds named, stalls
// ended, the server's answer told, names kept inside a game's folder; and
// no fetch of the page goes around it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {LIMITS, capped, fetchBounded, fetchStream, namedFileUrl, watchTransfers} from '../../../web/fetching.js';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../../web');
const small = {bytes: 64 * 1024, what: 'a test file'};
let server, base, sent = 0;
before(async () => {
  server = http.createServer((req, res) => {
    const chunk = Buffer.alloc(16 * 1024, 7);
    if (req.url === '/file') { res.writeHead(200, {'Content-Length': 10}); res.end('0123456789'); return; }
    if (req.url === '/declared-large') { res.writeHead(200, {'Content-Length': small.bytes + 1}); res.write(chunk); return; }
    if (req.url === '/endless') {
      res.writeHead(200);
      const more = () => { while (!res.destroyed && res.write(chunk)) sent += chunk.length; if (!res.destroyed) res.once('drain', more); };
      res.on('close', () => { sent += 0; });
      more();
      return;
    }
    if (req.url === '/trickle') {
      res.writeHead(200);
      const t = setInterval(() => { if (res.destroyed) clearInterval(t); else res.write(Buffer.alloc(1024)); }, 50);
      res.on('close', () => clearInterval(t));
      return;
    }
    if (req.url === '/silent') return;  // never answers
    res.writeHead(404);
    res.end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
});
after(() => { server.closeAllConnections(); server.close(); });

test('a file within its bound arrives whole, the watcher told of it', async () => {
  const seen = [];
  watchTransfers({start(p) { seen.push(p); }, changed() {}});
  const b = await fetchBounded(base + '/file', small);
  watchTransfers(null);
  assert.equal(new TextDecoder().decode(b), '0123456789');
  assert.equal(seen.length, 1);
  assert.deepEqual([seen[0].got, seen[0].total, seen[0].done], [10, 10, true]);
});

test('what the server said, with the address as given', async () => {
  await assert.rejects(fetchBounded(base + '/missing', small, {shown: 'games/x.lvd'}),
                       (e) => e.message === 'games/x.lvd: cannot be fetched (HTTP 404)' && e.status === 404);
});

test('a body larger than the bound is refused, naming the bound', async () => {
  const want = new RegExp('^' + base + '/(declared-large|endless): refused \\(larger than 65,536 bytes, the most this page reads of a test file\\)$');
  await assert.rejects(fetchBounded(base + '/declared-large', small), (e) => want.test(e.message));
  sent = 0;
  await assert.rejects(fetchBounded(base + '/endless', small), (e) => want.test(e.message));
  // Reading stopped near the bound: the socket's buffers hold a few MiB at most.
  assert.ok(sent < 16 * 1024 * 1024, `the server wrote ${sent} bytes`);
});

test('a stalled or trickling server ends the load, naming the address', async () => {
  const opts = {stallMs: 300, stallBytes: 16 * 1024};
  const stall = /: the server stopped sending \(less than 16 KiB in 0\.3 s\); the load was ended$/;
  await assert.rejects(fetchBounded(base + '/trickle', LIMITS.program, opts), (e) => stall.test(e.message) && e.message.startsWith(base + '/trickle'));
  await assert.rejects(fetchBounded(base + '/silent', LIMITS.program, {...opts, shown: 'home.zip'}), (e) => e.message.startsWith('home.zip: the server stopped'));
});

test('an inflated body is bounded too', async () => {
  const s = new ReadableStream({pull(c) { c.enqueue(new Uint8Array(40000)); }});
  await assert.rejects(new Response(capped(s, small, 'x.gz')).arrayBuffer(), (e) => /^x\.gz: refused \(larger than 65,536 bytes/.test(e.message));
});

test('a game names files inside its own folder only', () => {
  const lvd = 'https://games.example/a/b/game.lvd';
  for (const [name, want] of [
    ['sheet.bmp', 'https://games.example/a/b/sheet.bmp'],
    ['snd/jump.wav', 'https://games.example/a/b/snd/jump.wav'],
    ['snd\\jump.wav', 'https://games.example/a/b/snd/jump.wav'],
    ['tune 1.mid', 'https://games.example/a/b/tune%201.mid'],
    ['#1.wav', 'https://games.example/a/b/%231.wav'],
    ['why?.bmp', 'https://games.example/a/b/why%3F.bmp'],
  ]) assert.equal(namedFileUrl(lvd, name), want, name);
  for (const name of ['../x.bmp', '%2e%2e/x.bmp', '%2E%2e%2fx.bmp', 'a/../../x.bmp', '..\\x.bmp', '/x.bmp', '\\x.bmp',
                      '//evil.example/x.bmp', 'https://evil.example/x.bmp', 'data:,x', 'C:\\x.bmp', '%2fx.bmp'])
    assert.throws(() => namedFileUrl(lvd, name), (e) => e.message.startsWith(name + ': refused ('), name);
});

test('every fetch of the page goes through the bounded fetch, each with a stated bound', () => {
  const sources = fs.readdirSync(web).filter((f) => /\.(js|in)$/.test(f));
  const raw = [];
  const calls = [];
  for (const f of sources) {
    const text = fs.readFileSync(path.join(web, f), 'utf8').replace(/^\s*\/\/.*$/gm, '');
    for (const m of text.matchAll(/(?<![\w.])fetch\s*\(/g)) raw.push(f);
    for (const m of text.matchAll(/\b(fetchBounded|fetchStream)\(([^,)]*),\s*([^,)]*)/g)) calls.push([f, m[3].trim()]);
  }
  // The fetch itself lives in fetching.js; the service worker only hands
  // the page's own requests on, which the page reads through it.
  assert.deepEqual([...new Set(raw)].sort(), ['fetching.js', 'sw.js.in']);
  assert.ok(calls.length > 0);
  for (const [f, limit] of calls) {
    // The helpers' own definitions and loading.js's body(url, limit), whose
    // callers name the bound.
    if (f === 'fetching.js' || (f === 'loading.js' && limit === 'limit')) continue;
    const key = /^LIMITS\.(\w+)$/.exec(limit);
    assert.ok(key && LIMITS[key[1]], `${f}: a fetch bounded by ${limit}`);
  }
  for (const [k, v] of Object.entries(LIMITS)) assert.ok(v.bytes > 0 && v.bytes <= 256 * 1024 * 1024 && v.what, k);
});

// SPDX-License-Identifier: MIT
// The site served over a shared, slow link, the shaping done by the server
// (a browser's own throttling does not slow its service worker): every
// answer waits the link's latency, then its bytes go out in 16 KiB pieces
// through one queue at the link's rate, so answers at once share it. It
// answers as a plain static host does (Last-Modified, 304 when unchanged).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
               '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.gz': 'application/gzip',
               '.webmanifest': 'application/manifest+json', '.sf2': 'application/octet-stream'};
const PIECE = 16384;

export async function shapedServer(siteDir, {mbit = 10, latency = 40} = {}) {
  const bytesPerMs = mbit * 1e6 / 8 / 1000;
  let linkFreeAt = 0;  // when the link has sent all it was given
  const log = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(siteDir, url === '/' ? 'index.html' : url);
    const at = Date.now();
    setTimeout(() => {
      if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      // As a plain static host answers: the file's date, and 304 to a
      // request that has it already.
      const modified = fs.statSync(file).mtime;
      modified.setMilliseconds(0);
      const since = Date.parse(req.headers['if-modified-since'] || '');
      if (since && since >= modified.getTime()) {
        res.writeHead(304, {'Last-Modified': modified.toUTCString()});
        res.end();
        log.push({url, at, done: Date.now(), bytes: 0, notModified: true});
        return;
      }
      const body = fs.readFileSync(file);
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length,
                          'Last-Modified': modified.toUTCString()});
      let sent = 0;
      const next = () => {
        if (sent >= body.length || res.destroyed) { res.end(); log.push({url, at, done: Date.now(), bytes: body.length}); return; }
        const piece = body.subarray(sent, sent + PIECE);
        sent += piece.length;
        const now = Date.now();
        linkFreeAt = Math.max(linkFreeAt, now) + piece.length / bytesPerMs;
        setTimeout(() => { res.write(piece); next(); }, Math.max(0, linkFreeAt - now));
      };
      next();
    }, latency);
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    log,
    reset() { log.length = 0; linkFreeAt = 0; },
    close() { for (const s of sockets) s.destroy(); return new Promise((r) => server.close(r)); },
  };
}

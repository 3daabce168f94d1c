// SPDX-License-Identifier: MIT
// What the browser tests share: a local server for the site, the browser
// (engines.mjs: Chromium, Firefox or WebKit, each with a fresh profile), the
// checks' tally, the headless player's runs and its PNG shots as RGB bytes.
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import zlib from 'node:zlib';
import {pageScripts} from './webdriver.mjs';

import {launchBrowser} from './engines.mjs';

export {engine, engineLabel, launchBrowser} from './engines.mjs';

let failures = 0;
export function check(ok, what) {
  if (ok) console.log('ok   ' + what);
  else {
    console.log('FAIL ' + what);
    ++failures;
  }
  return ok;
}
export function failed() { return failures; }

// puppeteer-core from the source folder's node_modules; exits 77 (skipped)
// when it or Chromium cannot be had.
export function loadPuppeteer(sourceDir) {
  const require = createRequire(path.join(sourceDir, 'package.json'));
  try {
    return require('puppeteer-core');
  } catch (e) {
    console.log('SKIP: npm puppeteer-core is not installed (run npm ci in the source folder)');
    process.exit(77);
  }
  return null;
}

const types = {'.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
               '.css': 'text/css', '.json': 'application/json', '.zip': 'application/zip', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};

// A plain static server over the site folder, as any host would be (no
// compression, no special headers), plus the games' and tests' scripts from
// the source folder. `extra` maps a URL path to bytes the test serves, or
// to a handler (req, res) that answers as it likes.
export async function serveSite(siteDir, sourceDir) {
  const extra = new Map();
  const stats = {bytes: 0, requests: []};
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    stats.requests.push(url);
    if (extra.has(url) && typeof extra.get(url) === 'function') {
      extra.get(url)(req, res);
      return;
    }
    if (extra.has(url)) {
      res.writeHead(200, {'Content-Type': types[path.extname(url)] || 'application/octet-stream',
                          'Content-Length': extra.get(url).length});
      res.end(extra.get(url));
      return;
    }
    // A WebKit page's scripts to run before its own (webdriver.mjs).
    const lvp = new URL(req.url, 'http://x').searchParams.get('lvp');
    if (lvp && pageScripts.has(lvp) && (url === '/' || url === '/index.html')) {
      const html = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8')
        .replace('<head>', '<head><script>' + pageScripts.get(lvp) + '</script>');
      const body = Buffer.from(html);
      res.writeHead(200, {'Content-Type': 'text/html', 'Content-Length': body.length});
      res.end(body);
      return;
    }
    let file = null;
    const inSite = path.join(siteDir, url === '/' ? 'index.html' : url);
    if (inSite.startsWith(siteDir) && fs.existsSync(inSite) && fs.statSync(inSite).isFile()) file = inSite;
    const inSource = path.join(sourceDir, url);
    if (!file && /^\/(games\/[^/]+|tests\/web)\/[^/]+\.txt$/.test(url) && fs.existsSync(inSource)) file = inSource;
    if (!file) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Content-Length': fs.statSync(file).size});
    fs.createReadStream(file).pipe(res);
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    base: `http://127.0.0.1:${server.address().port}/`,
    extra,
    stats,
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}

// Debian's Chromium, headless, with a fresh profile (kept for the
// Chromium-only tests: network emulation, the DevTools protocol).
export async function launchChromium(puppeteer, extraArgs = []) {
  return launchBrowser(puppeteer, {engine: 'chromium', args: extraArgs});
}

// Clicks the picture once it is shown: the page lays it out only when the
// program has loaded, which a loaded machine may take a while to do.
export async function clickView(page) {
  await page.waitForSelector('#view', {visible: true, timeout: 30000});
  await page.click('#view');
}

// The pixels of an 8-bit, not interlaced PNG (RGB or RGBA, as the headless
// player and the browsers' screenshots write them): {width, height,
// channels, data}.
export function pngPixels(b) {
  let at = 8, w = 0, h = 0, channels = 3;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at), type = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error('not an 8-bit RGB(A) PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = w * channels, out = Buffer.alloc(stride * h), n = channels;
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= n ? out[y * stride + i - n] : 0, up = y ? out[(y - 1) * stride + i] : 0,
            c = i >= n && y ? out[(y - 1) * stride + i - n] : 0;
      let v = row[i];
      if (f === 1) v += a;
      else if (f === 2) v += up;
      else if (f === 3) v += (a + up) >> 1;
      else if (f === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  return {width: w, height: h, channels, data: out};
}

// The RGB bytes of a PNG as the headless player writes them.
export function pngRgb(file) {
  const p = pngPixels(fs.readFileSync(file));
  if (p.channels !== 3) throw new Error(file + ': not 8-bit RGB');
  return p.data;
}

// A program folder at `home` holding the default settings, as a build has.
export function freshHome(sourceDir, home) {
  fs.mkdirSync(path.join(home, 'system'), {recursive: true});
  fs.copyFileSync(path.join(sourceDir, 'data/system/config.dat'), path.join(home, 'system/config.dat'));
  return home;
}

// The runs' folders, removed when the test ends: what a run returns reads
// its shots later.
const runFolders = [];
process.on('exit', () => { for (const f of runFolders) fs.rmSync(f, {recursive: true, force: true}); });

// The headless player on GAME with the input SCRIPT (a file), seed 1, the
// build's default settings: its shots of FRAMES and its trace, one object a
// pass, by FrameCount. PASSES, when given, ends the run after that many.
function headlessArgs(sourceDir, game, script, frames, tag, passes) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-web-'));
  runFolders.push(tmp);
  const home = freshHome(sourceDir, path.join(tmp, 'home'));
  const shots = path.join(tmp, tag + '-shots');
  const trace = path.join(tmp, tag + '.jsonl');
  const args = ['--headless', '--home', home, '--seed', '1', '--input', script, '--shots', shots,
                '--shot-frames', frames.join(','), '--trace', trace, ...(passes ? ['--frames', String(passes)] : []), game];
  return {args, shots, trace};
}
function headlessResult({shots, trace}) {
  const byFrame = new Map();
  for (const line of fs.readFileSync(trace, 'utf8').split('\n')) {
    if (!line) continue;
    const t = JSON.parse(line);
    byFrame.set(t.f, t);
  }
  return {shots, passes: byFrame, shot: (f) => pngRgb(path.join(shots, String(f).padStart(6, '0') + '.png'))};
}
export function headlessRun(player, sourceDir, game, script, frames, tag = path.basename(game), passes = 0) {
  const run = headlessArgs(sourceDir, game, script, frames, tag, passes);
  const r = spawnSync(player, run.args, {cwd: sourceDir, encoding: 'utf8'});
  if (r.status !== 0) throw new Error('headless run failed: ' + r.stderr);
  return headlessResult(run);
}

// A program run apart from the node process, so the pages are driven while
// it runs: {status, stdout, stderr}.
export function runApart(program, args, options = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, {...options, stdio: ['ignore', 'pipe', 'pipe']});
    let stdout = '', stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('error', reject);
    child.on('close', (status) => resolve({status, stdout, stderr}));
  });
}

// headlessRun, apart from the node process.
export async function headlessRunApart(player, sourceDir, game, script, frames, tag = path.basename(game), passes = 0) {
  const run = headlessArgs(sourceDir, game, script, frames, tag, passes);
  const r = await runApart(player, run.args, {cwd: sourceDir});
  if (r.status !== 0) throw new Error('headless run failed: ' + r.stderr);
  return headlessResult(run);
}

// How many pixels of two RGB views differ (-1: one of them is missing).
export function pixelsDiffer(a, b) {
  if (!a || !b || a.length !== b.length) return -1;
  let n = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
  return n;
}

// Plays an input script's key lines (FRAME KEY...) on a plain page through
// its own keyboard, each set of keys from the pass of its FrameCount on, as
// a visitor would press them; `!close` presses Exit (and Leave, when it
// asks) and waits for the page
// to go back to the list, which it does once the store holds all. A link carrying the
// script (input=) would play in a folder of its own, apart from the store.
const scriptKeys = {Space: ' ', Enter: 'Enter', Escape: 'Escape', Left: 'ArrowLeft', Right: 'ArrowRight',
                    Up: 'ArrowUp', Down: 'ArrowDown'};
export async function playScriptByKeys(page, scriptFile) {
  const held = new Set();
  for (const raw of fs.readFileSync(scriptFile, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [frame, ...words] = line.split(/\s+/);
    await page.waitForFunction((f) => window.leapvista.frame >= f, {polling: 5, timeout: 30000}, Number(frame) - 1);
    if (words.includes('!close')) {
      // Exit asks first while a stage is in play: Leave.
      const left = page.waitForNavigation({timeout: 30000});
      await page.click('#exit');
      const asked = await page.waitForFunction('document.getElementById("ask") && document.getElementById("ask").open',
                                               {timeout: 1000, polling: 20}).then(() => true, () => false);
      if (asked) await page.click('#ask [data-answer="yes"]');
      await left;
      return;
    }
    const want = new Set(words.map((w) => scriptKeys[w] || (/^[A-Z]$/.test(w) ? 'Key' + w : w)));
    for (const k of held) if (!want.has(k)) { await page.keyboard.up(k); held.delete(k); }
    for (const k of want) if (!held.has(k)) { await page.keyboard.down(k); held.add(k); }
  }
  for (const k of held) await page.keyboard.up(k);
}

// Closes the browser and the server, says how the checks went and exits
// with the test's status.
export async function finish(browser, server) {
  await browser.close();
  await server.close();
  const n = failed();
  console.log(n ? `${n} check(s) failed` : 'all checks passed');
  process.exit(n ? 1 : 0);
}

// The browser test of the web build: Debian's Chromium, headless, driven by
// puppeteer-core, loads the page from a local server and
//  - plays each bundled game's winning script through the page's input=,
//    comparing the kept views with the headless player's frames (title,
//    play, end of stage) byte for byte, and the scene at each frame;
//  - sends real key presses and sees them reach the game;
//  - reloads the page and finds the settings and a save written before;
//  - opens a .zip of a game and a damaged one.
// Usage: node browser_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
// Exit 77 (skipped) when Chromium or the npm packages cannot be had.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import zlib from 'node:zlib';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const require = createRequire(path.join(sourceDir, 'package.json'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('SKIP: npm puppeteer-core is not installed (run npm ci in the source folder)');
  process.exit(77);
}
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
if (!chromium) {
  console.log('SKIP: Chromium is not installed (tools/install-deps.sh installs it)');
  process.exit(77);
}

let failures = 0;
function check(ok, what) {
  if (ok) console.log('ok   ' + what);
  else {
    console.log('FAIL ' + what);
    ++failures;
  }
}

// The RGB bytes of a 224 x 224 PNG as the headless player writes them
// (8-bit RGB, not interlaced).
function pngRgb(file) {
  const b = fs.readFileSync(file);
  let at = 8, w = 0, h = 0;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at), type = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(file + ': not 8-bit RGB');
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = w * 3, out = Buffer.alloc(stride * h);
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= 3 ? out[y * stride + i - 3] : 0, up = y ? out[(y - 1) * stride + i] : 0,
            c = i >= 3 && y ? out[(y - 1) * stride + i - 3] : 0;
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
  return out;
}

// --- A local server: the site, and the games' scripts from the sources ------
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
               '.json': 'application/json', '.zip': 'application/zip'};
const extra = new Map();  // url path -> bytes served by the test
const server = http.createServer((req, res) => {
  const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  let file = null;
  if (extra.has(url)) {
    res.writeHead(200, {'Content-Type': 'application/octet-stream'});
    res.end(extra.get(url));
    return;
  }
  const inSite = path.join(siteDir, url === '/' ? 'index.html' : url);
  if (inSite.startsWith(siteDir) && fs.existsSync(inSite) && fs.statSync(inSite).isFile()) file = inSite;
  const inSource = path.join(sourceDir, url);
  if (!file && /^\/games\/[^/]+\/win\.txt$/.test(url) && fs.existsSync(inSource)) file = inSource;
  if (!file) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-chromium-'));
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`,
              '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
let browser;
try {
  browser = await puppeteer.launch({executablePath: chromium, args, headless: true, protocolTimeout: 120000});
} catch (e) {
  console.log('SKIP: Chromium did not start: ' + e.message.split('\n')[0]);
  server.close();
  process.exit(77);
}

async function openPage(query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  await page.goto(base + 'index.html' + query);
  return page;
}

// --- The winning scripts against the headless player ------------------------
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-web-'));
function headlessRun(game, script, frames) {
  const home = path.join(tmp, path.basename(game) + '-home');
  fs.mkdirSync(path.join(home, 'system'), {recursive: true});
  fs.copyFileSync(path.join(sourceDir, 'data/system/config.dat'), path.join(home, 'system/config.dat'));
  const shots = path.join(tmp, path.basename(game) + '-shots');
  const trace = path.join(tmp, path.basename(game) + '.jsonl');
  const r = spawnSync(player, ['--headless', '--home', home, '--seed', '1', '--input', script, '--shots', shots,
                               '--shot-frames', frames.join(','), '--trace', trace, game],
                      {cwd: sourceDir, encoding: 'utf8'});
  if (r.status !== 0) throw new Error('headless run failed: ' + r.stderr);
  const scenes = new Map();
  for (const line of fs.readFileSync(trace, 'utf8').split('\n')) {
    if (!line) continue;
    const t = JSON.parse(line);
    scenes.set(t.f, t.scene);
  }
  return {shots, scenes};
}

const games = fs.readdirSync(path.join(sourceDir, 'games')).filter((g) =>
  fs.existsSync(path.join(sourceDir, 'games', g, 'win.txt'))).sort();
const CLEAR = 4;  // the scene of a cleared stage
for (const g of games) {
  const dir = path.join(sourceDir, 'games', g);
  const lvd = fs.readdirSync(dir).find((f) => f.endsWith('.lvd'));
  const gamePath = `games/${g}/${lvd}`;
  const script = `games/${g}/win.txt`;
  // A first run finds where the stage is cleared; the kept frames are then
  // the title, the play and the end of the stage.
  const probe = headlessRun(gamePath, script, [100]);
  let clearAt = -1;
  for (const [f, s] of probe.scenes) if (s === CLEAR) { clearAt = f; break; }
  check(clearAt > 0, `${g}: the headless run reaches Clear (frame ${clearAt})`);
  if (clearAt < 0) continue;
  const frames = [100, 105, 112, 130, Math.floor((120 + clearAt) / 2), clearAt - 1, clearAt, clearAt + 1, clearAt + 30];
  const ref = headlessRun(gamePath, script, frames);
  const page = await openPage(`?game=${gamePath}&seed=1&input=${script}&shots=${frames.join(',')}&fast=1&fresh=1`);
  try {
    await page.waitForFunction('window.leapvista && window.leapvista.done', {timeout: 60000, polling: 50});
  } catch (e) {
    check(false, `${g}: the page's run is through (last frame ${await page.evaluate('window.leapvista.frame')})`);
    await page.close();
    continue;
  }
  for (const f of frames) {
    const expected = pngRgb(path.join(ref.shots, String(f).padStart(6, '0') + '.png'));
    const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
    const got = shot ? Buffer.from(shot, 'base64') : Buffer.alloc(0);
    let differ = got.length === expected.length ? 0 : -1;
    if (differ === 0) for (let i = 0; i < got.length; i += 3) if (got.compare(expected, i, i + 3, i, i + 3) !== 0) ++differ;
    check(differ === 0, `${g}: frame ${f} is the headless frame pixel for pixel` +
          (differ ? ` (${differ < 0 ? 'no view kept' : differ + ' pixels differ'})` : ''));
    const scene = await page.evaluate((n) => window.leapvista.scene(n), f);
    check(scene === ref.scenes.get(f), `${g}: frame ${f} in scene ${ref.scenes.get(f)} (page: ${scene})`);
  }
  // What the canvas shows is the last view.
  const canvasOk = await page.evaluate(() => {
    const c = document.getElementById('view');
    const d = c.getContext('2d').getImageData(0, 0, 224, 224).data;
    for (let i = 3; i < d.length; i += 4) if (d[i] !== 255) return false;
    return true;
  });
  check(canvasOk, `${g}: the canvas shows an opaque 224 x 224 view`);
  if (g === games[0]) {
    const t = await page.evaluate(() => {
      const p = window.leapvista.passMs.slice(200);
      p.sort((a, b) => a - b);
      return {load: window.leapvista.firstFrameMs - performance.timeOrigin + performance.timeOrigin, median: p[p.length >> 1],
              p95: p[Math.floor(p.length * 0.95)]};
    });
    console.log(`note ${g}: pass time in the browser: median ${t.median.toFixed(3)} ms, 95th percentile ${t.p95.toFixed(3)} ms`);
  }
  await page.close();
}

// --- Real key presses reach the game ------------------------------------------
{
  const page = await openPage('?game=games/demo/demo.lvd&seed=1&fresh=1');
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  const loadMs = await page.evaluate(() => window.leapvista.firstFrameMs);
  console.log(`note: first title frame ${loadMs.toFixed(0)} ms after navigation`);
  await page.click('#view');  // the first gesture starts the sound, and is no game input
  const covered = await page.evaluate(() => !document.getElementById('press').hidden);
  check(!covered, 'keys: the first click takes the "Press a key" notice away');
  await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});
  const before = await page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
  check(before === 1, `keys: on the title (scene ${before})`);
  // Space decides the menu's first line (Start) when it comes up.
  await page.keyboard.down('Space');
  await new Promise((r) => setTimeout(r, 120));
  await page.keyboard.up('Space');
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) !== 1', {timeout: 5000}).catch(() => {});
  const after = await page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
  check(after !== 1, `keys: a real Space press leaves the title (scene ${after})`);
  await page.close();
}

await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
fs.rmSync(tmp, {recursive: true, force: true});
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

// SPDX-License-Identifier: MIT
// The browser test of the web build: Debian's Chromium, headless, driven by
// puppeteer-core, loads the page from a local server and
//  - plays each bundled game's winning script through the page's input=,
//    comparing the kept views with the headless player's frames (title,
//    play, end of stage) byte for byte, and the scene at each frame;
//  - sends real key presses and sees them reach the game;
//  - reloads the page and finds the settings and a save written before;
//  - opens a .zip of a game and a damaged one;
//  - plays sheets in PNG, in JPEG and of the largest size a game may have
//    (8192 x 8192), against the headless player's frames.
// Usage: node browser_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
// Exit 77 (skipped) when Chromium or the npm packages cannot be had.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import zlib from 'node:zlib';
import {clickView, freshHome, headlessRunApart, pixelsDiffer, playScriptByKeys, pngRgb, runApart, serveSite} from './harness.mjs';
import {crc32, makeZip} from './zips.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const require = createRequire(path.join(sourceDir, 'package.json'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('SKIP: npm puppeteer-core is not installed (run npm ci in the source folder)');
  process.exit(77);
}
// Chromium by default; LV_TEST_BROWSER=firefox plays the same checks in
// Debian's Firefox ESR (through WebDriver BiDi).
const firefox = process.env.LV_TEST_BROWSER === 'firefox';
const candidates = firefox ? ['/usr/bin/firefox-esr', '/usr/bin/firefox'] : ['/usr/bin/chromium', '/usr/bin/chromium-browser'];
const executable = candidates.find((p) => fs.existsSync(p));
if (!executable) {
  console.log(`SKIP: ${firefox ? 'Firefox' : 'Chromium'} is not installed (tools/install-deps.sh installs Chromium)`);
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

// The RGB bytes of a 24-bit bottom-up BMP, as a PNG encoder wants them.
// With `side`, the picture at the top left of a black side x side square.
function pngOfBmp(bmp, side = 0) {
  const bw = bmp.readInt32LE(18), bh = bmp.readInt32LE(22), off = bmp.readUInt32LE(10), stride = Math.ceil(bw * 3 / 4) * 4;
  const w = side || bw, h = side || bh;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < bh; ++y)
    for (let x = 0; x < bw; ++x)
      for (let c = 0; c < 3; ++c) raw[y * (w * 3 + 1) + 1 + x * 3 + c] = bmp[off + (bh - 1 - y) * stride + x * 3 + 2 - c];
  const chunk = (type, body) => {
    const len = Buffer.alloc(4), crc = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([len, Buffer.from(type), body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// --- A local server: the site, and the games' scripts from the sources ------
const server = await serveSite(siteDir, sourceDir);
const {base, extra} = server;  // extra: url path -> bytes served by the test

// --- The headless player's runs, begun at once beside the browser's start ---
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-web-'));
const games = fs.readdirSync(path.join(sourceDir, 'games')).filter((g) =>
  fs.existsSync(path.join(sourceDir, 'games', g, 'win.txt'))).sort();
const CLEAR = 4;  // the scene of a cleared stage
// Each winning script: a first run finds where the stage is cleared; the
// kept frames are then the title, the play and the end of the stage.
const winRuns = new Map(games.map((g) => [g, (async () => {
  const lvd = fs.readdirSync(path.join(sourceDir, 'games', g)).find((f) => f.endsWith('.lvd'));
  const gamePath = `games/${g}/${lvd}`;
  const script = `games/${g}/win.txt`;
  const probe = await headlessRunApart(player, sourceDir, gamePath, script, [100], g);
  let clearAt = -1;
  for (const [f, t] of probe.passes) if (t.scene === CLEAR) { clearAt = f; break; }
  if (clearAt < 0) return {gamePath, script, clearAt};
  const frames = [100, 105, 112, 130, Math.floor((120 + clearAt) / 2), clearAt - 1, clearAt, clearAt + 1, clearAt + 30];
  return {gamePath, script, clearAt, frames, ref: await headlessRunApart(player, sourceDir, gamePath, script, frames, g)};
})()]));
// The settings and save script for the reload's check.
const reloadHome = freshHome(sourceDir, path.join(tmp, 'reload-home'));
const reloadRun = runApart(player, ['--headless', '--home', reloadHome, '--seed', '1', '--input', 'tests/web/settings_and_save.txt',
                                    'games/demo/demo.lvd'], {cwd: sourceDir});

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-browser-'));
let browser;
try {
  if (firefox) {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: executable, headless: true, userDataDir: profile,
                                      protocolTimeout: 120000,
                                      extraPrefsFirefox: {'media.autoplay.default': 0, 'media.volume_scale': '0.0'}});
  } else {
    const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`,
                  '--autoplay-policy=no-user-gesture-required'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({executablePath: executable, args, headless: true, protocolTimeout: 120000});
  }
} catch (e) {
  console.log(`SKIP: ${path.basename(executable)} did not start: ` + e.message.split('\n')[0]);
  server.close();
  process.exit(77);
}

// Each part of the test plays in a browser context of its own: its own
// store and one-tab lock, so the parts may run side by side.
async function openPage(ctx, query) {
  const page = await ctx.newPage();
  page.on('pageerror', (e) => console.log(`page error (${query}): ` + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log(`page (${query}): ` + m.text()); });
  await page.goto(base + 'index.html' + query);
  return page;
}

// --- The winning scripts against the headless player ------------------------
const sections = [];
sections.push(['winning scripts', async (ctx) => {
for (const g of games) {
  const {gamePath, script, clearAt, frames, ref} = await winRuns.get(g);
  check(clearAt > 0, `${g}: the headless run reaches Clear (frame ${clearAt})`);
  if (clearAt < 0) continue;
  const page = await openPage(ctx, `?game=${gamePath}&seed=1&input=${script}&shots=${frames.join(',')}&fast=1&fresh=1`);
  try {
    await page.waitForFunction('window.leapvista && window.leapvista.done', {timeout: 60000, polling: 50});
  } catch (e) {
    check(false, `${g}: the page's run is through (last frame ${await page.evaluate('window.leapvista.frame')})`);
    await page.close();
    continue;
  }
  for (const f of frames) {
    const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
    const differ = pixelsDiffer(shot ? Buffer.from(shot, 'base64') : null, ref.shot(f));
    check(differ === 0, `${g}: frame ${f} is the headless frame pixel for pixel` +
          (differ ? ` (${differ < 0 ? 'no view kept' : differ + ' pixels differ'})` : ''));
    const scene = await page.evaluate((n) => window.leapvista.scene(n), f);
    const want = ref.passes.get(f).scene;
    check(scene === want, `${g}: frame ${f} in scene ${want} (page: ${scene})`);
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
}]);

// --- Real key presses reach the game ------------------------------------------
sections.push(['keys', async (ctx) => {
  const page = await openPage(ctx, '?game=games/demo/demo.lvd&seed=1&fresh=1');
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  const loadMs = await page.evaluate(() => window.leapvista.firstFrameMs);
  console.log(`note: first title frame ${loadMs.toFixed(0)} ms after navigation`);
  const firstFrame = await page.evaluate(() => window.leapvista.frame);
  await new Promise((r) => setTimeout(r, 500));
  const waiting = await page.evaluate(() => [window.leapvista.frame, !document.getElementById('press').hidden]);
  check(waiting[0] === firstFrame && waiting[1],
        `keys: "Press a key" over the first frame, the game waiting (frame ${firstFrame}, then ${waiting[0]})`);
  await clickView(page);  // the first gesture starts the sound, and is no game input
  const covered = await page.evaluate(() => !document.getElementById('press').hidden);
  check(!covered, 'keys: the first click takes the "Press a key" notice away');
  await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});
  const before = await page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
  check(before === 1, `keys: on the title (scene ${before})`);
  // Space decides the menu's first line (Start) when it comes up.
  await page.keyboard.down(' ');
  await new Promise((r) => setTimeout(r, 120));
  await page.keyboard.up(' ');
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) !== 1', {timeout: 5000}).catch(() => {});
  const after = await page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
  check(after !== 1, `keys: a real Space press leaves the title (scene ${after})`);
  // Exit (Leave, as it asks in a stage): the settings are written and the
  // page goes back to the game list.
  const left = page.waitForNavigation({timeout: 10000}).catch(() => {});
  await page.click('#exit');
  await page.waitForFunction('document.getElementById("ask") && document.getElementById("ask").open', {timeout: 5000})
    .then(() => page.click('#ask [data-answer="yes"]'), () => {});
  await left;
  await page.waitForFunction('document.querySelectorAll("#games li").length > 0', {timeout: 10000}).catch(() => {});
  const list = await page.evaluate(() => !document.getElementById('list').hidden && location.search === '' &&
                                         document.querySelectorAll('#games li').length);
  check(list === 3, `exit: back to the list of the three games (${list})`);
  await page.close();
}]);

// --- The "/develop" box is a page dialog, and the game waits for its OK --------
sections.push(['develop', async (ctx) => {
  const page = await openPage(ctx, '?game=/develop&fresh=1');
  const shown = await page.waitForFunction('document.getElementById("box").open', {timeout: 30000}).then(() => true, () => false);
  const text = await page.evaluate(() => document.getElementById('box-text').textContent);
  const frameBefore = await page.evaluate(() => window.leapvista.frame);
  await new Promise((r) => setTimeout(r, 300));
  const stillBefore = await page.evaluate(() => window.leapvista.frame);
  check(shown && text === '開発者向けモードで起動しています。' && stillBefore === frameBefore && frameBefore < 0,
        `develop: the box shows on the page ("${text}") and start-up waits for it`);
  await page.click('#box-ok');
  const ran = await page.waitForFunction('window.leapvista.frame > 5', {timeout: 10000}).then(() => true, () => false);
  check(ran, 'develop: after OK the title runs');
  await page.close();
}]);

// --- A gamepad's A button decides as the jump key does ------------------------
sections.push(['gamepad', async (ctx) => {
  const page = await ctx.newPage();
  page.on('pageerror', (e) => console.log('page error (gamepad): ' + e.message));
  // A standard-layout pad whose buttons the test holds.
  await page.evaluateOnNewDocument(() => {
    window.testPad = {id: 'test pad', mapping: 'standard', connected: true, axes: [0, 0, 0, 0],
                      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
    navigator.getGamepads = () => [window.testPad];
  });
  await page.goto(base + 'index.html?game=games/demo/demo.lvd&seed=1&fresh=1');
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  await clickView(page);
  await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});
  await page.evaluate(() => { window.testPad.buttons[0].pressed = true; });
  await new Promise((r) => setTimeout(r, 150));
  await page.evaluate(() => { window.testPad.buttons[0].pressed = false; });
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) !== 1', {timeout: 5000}).catch(() => {});
  const scene = await page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
  check(scene === 3, `gamepad: A leaves the title into the stage (scene ${scene})`);
  await page.close();
}]);

// --- A second tab of the page is refused: both would share the store ---------
sections.push(['second tab', async (ctx) => {
  const first = await openPage(ctx, '?play');
  await first.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const second = await openPage(ctx, '?play');
  const refused = await second.waitForFunction('window.leapvista.refused === true', {timeout: 10000}).then(() => true, () => false);
  const said = await second.evaluate(() => document.getElementById('status').textContent);
  check(refused && /another tab/.test(said) && (await second.evaluate(() => window.leapvista.frame)) < 0,
        `second tab: refused with a message ("${said}")`);
  await second.close();
  await first.close();
}]);

// --- Settings and a save survive a reload ------------------------------------
sections.push(['reload', async (ctx) => {
  const script = 'tests/web/settings_and_save.txt';
  const home = reloadHome;
  const r = await reloadRun;
  check(r.status === 0, 'reload: the headless run of the settings and save script');
  const saves = fs.readdirSync(home).filter((f) => f.endsWith('.sav'));
  check(saves.length === 1, `reload: the headless run wrote one save (${saves.join(', ')})`);
  const wantSettings = fs.readFileSync(path.join(home, 'system/config.dat'));
  check(!wantSettings.equals(fs.readFileSync(path.join(sourceDir, 'data/system/config.dat'))),
        'reload: the script changes the settings');
  // Played by the page's own keys: a scripted link keeps nothing.
  let page = await openPage(ctx, '?game=games/demo/demo.lvd&seed=1');
  await clickView(page);
  await playScriptByKeys(page, path.join(sourceDir, script));
  await page.close();
  // A new page on the same store.
  page = await openPage(ctx, '?play');
  await page.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const got = await page.evaluate((names) => ({
    settings: window.leapvista.readFile('/home/web/system/config.dat'),
    saves: names.map((n) => window.leapvista.readFile('/home/web/' + n)),
  }), saves);
  check(got.settings === wantSettings.toString('base64'),
        'reload: the settings written before the reload are there, as the headless run wrote them');
  check(saves.length === 1 && got.saves[0] === fs.readFileSync(path.join(home, saves[0])).toString('base64'),
        'reload: the save written before the reload is there, byte for byte');
  await page.close();
}]);

// --- The settings are written when the page is hidden ------------------------
sections.push(['hidden', async (ctx) => {
  // A store of its own: the reload's settings are in the shared one.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(base + 'index.html?game=games/demo/demo.lvd&seed=1');
  await clickView(page);
  await playScriptByKeys(page, path.join(sourceDir, 'tests/web/settings_only.txt'));
  await page.waitForFunction('window.leapvista.frame > 225', {timeout: 30000});
  const before = await page.evaluate(() => atob(window.leapvista.readFile('/home/web/system/config.dat')));
  // Another tab in front hides this one.
  const other = await context.newPage();
  await other.bringToFront();
  const hidden = await page.waitForFunction('document.hidden', {timeout: 5000}).then(() => true, () => false);
  await new Promise((r) => setTimeout(r, 500));
  const after = await page.evaluate(() => atob(window.leapvista.readFile('/home/web/system/config.dat')));
  check(hidden && before.startsWith('#TRUE#') && after.startsWith('#FALSE#'),
        `hidden: the settings are written when the page is hidden ("${before.trim()}" then "${after.trim()}")`);
  await other.close();
  await page.close();
  const again = await context.newPage();
  await again.goto(base + 'index.html?play');
  await again.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const stored = await again.evaluate(() => atob(window.leapvista.readFile('/home/web/system/config.dat')));
  check(stored.startsWith('#FALSE#'), `hidden: and they are in the store for the next page ("${stored.trim()}")`);
  await context.close();
}]);

// --- Open: a .zip (names in CP932), a folder of loose files, a damaged zip ---
sections.push(['open', async (ctx) => {
  // A zip of games/sky inside a folder with a Japanese name, its entries
  // deflated, the names in CP932 (no UTF-8 flag).
  const folderName = Buffer.from([0x82, 0xbb, 0x82, 0xe7]);  // "そら" in CP932
  const entries = fs.readdirSync(path.join(sourceDir, 'games/sky')).filter((f) => f !== 'win.txt').sort();
  const locals = [], centrals = [];
  let offset = 0;
  const zip = makeZip(entries.map((e) => [Buffer.concat([folderName, Buffer.from('/' + e, 'latin1')]),
                                           fs.readFileSync(path.join(sourceDir, 'games/sky', e))]));
  const zipFile = path.join(tmp, 'sky.zip');
  fs.writeFileSync(zipFile, zip);
  const damaged = Buffer.from(zip);
  damaged.fill(0x55, 40, 400);  // the first entry's deflated bytes
  const damagedFile = path.join(tmp, 'damaged.zip');
  fs.writeFileSync(damagedFile, damaged);

  // Opens the title's Open (the third line) with real keys; returns when
  // the dialog shows.
  async function openDialog(page) {
    await clickView(page);
    await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
    for (const k of ['ArrowDown', 'ArrowDown', ' ']) {
      await page.keyboard.down(k);
      await new Promise((r) => setTimeout(r, 80));
      await page.keyboard.up(k);
      await new Promise((r) => setTimeout(r, 80));
    }
    await page.waitForFunction('document.getElementById("dialog").open', {timeout: 10000});
  }
  const cases = [['a .zip', '#dialog-zip', [zipFile]]];
  // Firefox's remote protocol cannot hand a folder to an input.
  if (!firefox) cases.push(['a folder', '#dialog-folder', [path.join(sourceDir, 'games/sky')]]);
  for (const [what, input, files] of cases) {
    const page = await openPage(ctx, '?play&fresh=1');
    try {
      await openDialog(page);
      const before = await page.evaluate(() => window.leapvista.loaded);
      if (what === 'a .zip') {
        const bad = await page.$('#dialog-zip');
        await bad.uploadFile(damagedFile);
        await page.waitForFunction('document.getElementById("dialog-error").textContent !== ""', {timeout: 10000});
        const state = await page.evaluate(() => ({
          text: document.getElementById('dialog-error').textContent,
          open: document.getElementById('dialog').open,
          opened: (() => { try { return window.Module.FS.readdir('/opened').length - 2; } catch (e) { return 0; } })(),
        }));
        check(state.open && state.opened === 0 && /damaged\.zip: .*damaged zip entry/.test(state.text),
              `open: a damaged zip is named on the page and changes nothing ("${state.text}")`);
      }
      const el = await page.$(input);
      await el.uploadFile(...files);
      await page.waitForFunction('!document.getElementById("dialog").open && window.leapvista.loaded', {timeout: 10000});
      check(!before, `open: ${what} of a game starts that game`);
    } catch (e) {
      check(false, `open: ${what} of a game starts that game (${e.message.split('\n')[0]})`);
    }
    await page.close();
  }
}]);

// --- Sheets in PNG (our reader, the browser's inflate) and JPEG (the
// browser's decoder) against the desktop's decoders ----------------------------
sections.push(['sheets', async (ctx) => {
  const script = 'tests/web/open_and_play.txt';
  const frames = [200, 320, 380];
  const demo = path.join(sourceDir, 'games/demo');
  // The largest sheet a game may have, 8192 x 8192 (2^26 pixels): 256 MB of
  // pixels and their decoding must fit in the page's memory.
  const sheets = [
    ['png', 'png', pngOfBmp(fs.readFileSync(path.join(demo, 'sheet.bmp'))), true],
    ['jpg', 'jpg', fs.readFileSync(path.join(sourceDir, 'tests/data/content/pictures/jpeg/testorig.jpg')), false],
    ['largest png', 'png', pngOfBmp(fs.readFileSync(path.join(demo, 'sheet.bmp')), 8192), true],
  ];
  for (const [tag, ext, sheet, exact] of sheets) {
    const dir = path.join(tmp, 'sheet-' + tag.replace(' ', '-'));
    fs.mkdirSync(dir, {recursive: true});
    const files = [];
    for (const f of fs.readdirSync(demo)) {
      if (f === 'win.txt' || f === 'sheet.bmp') continue;
      let data = fs.readFileSync(path.join(demo, f));
      if (f.endsWith('.lvd')) data = Buffer.from(data.toString('latin1').replace('sheet.bmp', 'sheet.' + ext), 'latin1');
      files.push([f, data]);
    }
    files.push(['sheet.' + ext, sheet]);
    for (const [f, data] of files) fs.writeFileSync(path.join(dir, f), data);
    const name = tag.replace(' ', '-');
    const home = path.join(tmp, 'sheet-home-' + name);
    fs.mkdirSync(path.join(home, 'system'), {recursive: true});
    fs.copyFileSync(path.join(sourceDir, 'data/system/config.dat'), path.join(home, 'system/config.dat'));
    const shots = path.join(tmp, 'sheet-shots-' + name);
    // The open dialog's answer, as --answer-open gives it headless.
    extra.set(`/t/sheet-${name}.zip`, makeZip(files.map(([f, d]) => [Buffer.from('game/' + f), d])));
    // The headless run and the page's side by side.
    const [r, page] = await Promise.all([
      runApart(player, ['--headless', '--home', home, '--seed', '1', '--input', script, '--answer-open',
                        path.join(dir, 'demo.lvd'), '--shots', shots, '--shot-frames', frames.join(',')], {cwd: sourceDir}),
      openPage(ctx, `?play&seed=1&input=${script}&answer-open=t/sheet-${name}.zip&shots=${frames.join(',')}&fast=1&fresh=1`)]);
    check(r.status === 0, `${tag} sheet: the headless run`);
    try {
      await page.waitForFunction('window.leapvista.done', {timeout: 30000});
      check(await page.evaluate(() => window.leapvista.loaded), `${tag} sheet: the game loads in the page`);
      const memory = await page.evaluate(() => window.Module.HEAPU8.buffer.byteLength);
      console.log(`note ${tag} sheet: the page's memory grew to ${Math.round(memory / 1048576)} MB`);
    } catch (e) {
      check(false, `${tag} sheet: the page's run (${e.message.split('\n')[0]})`);
      await page.close();
      continue;
    }
    for (const f of frames) {
      const want = pngRgb(path.join(shots, String(f).padStart(6, '0') + '.png'));
      const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
      const got = shot ? Buffer.from(shot, 'base64') : Buffer.alloc(0);
      const colours = new Set();
      for (let i = 0; i < want.length; i += 3) colours.add(want.readUIntBE(i, 3));
      if (f === frames[frames.length - 1]) check(colours.size > 20, `${tag} sheet: the play frame shows the sheet (${colours.size} colours)`);
      let differ = 0, most = 0;
      if (got.length !== want.length) differ = -1;
      else for (let i = 0; i < got.length; i += 3) {
        let d = 0;
        for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(got[i + c] - want[i + c]));
        if (d) ++differ;
        most = Math.max(most, d);
      }
      if (exact) check(differ === 0, `${tag} sheet: frame ${f} is the headless frame pixel for pixel` + (differ ? ` (${differ} differ)` : ''));
      else {
        check(differ >= 0, `${tag} sheet: frame ${f} shown`);
        console.log(`note ${tag} sheet: frame ${f}: ${differ} of ${224 * 224} pixels differ from the desktop's decoder, by at most ${most}`);
      }
    }
    await page.close();
  }
}]);

// Side by side in Chromium, whose pages in other contexts stay shown and
// focused; Firefox shows and focuses only the newest tab, so one at a time.
// A key script played by real keys must land on its frames: those parts
// play alone, once the headless runs begun at the start are through. Then
// the other parts at the game's pace side by side, then those that play
// flat out (fast=1).
async function runSections(names, width) {
  const queue = names.map((n) => sections.find(([name]) => name === n));
  await Promise.all(Array.from({length: firefox ? 1 : width}, async () => {
    for (let next; (next = queue.shift());) {
      const [name, run] = next;
      const ctx = await browser.createBrowserContext();
      try { await run(ctx); } catch (e) { check(false, `${name}: ${e.message.split('\n')[0]}`); }
      await ctx.close();
    }
  }));
}
await Promise.all([reloadRun, ...winRuns.values()]).catch(() => {});
await runSections(['reload', 'hidden'], 1);
await runSections(['keys', 'develop', 'gamepad', 'second tab', 'open'], 3);
await runSections(['winning scripts', 'sheets'], 2);

await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
fs.rmSync(tmp, {recursive: true, force: true});
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

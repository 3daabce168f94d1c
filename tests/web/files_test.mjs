// SPDX-License-Identifier: MIT
// The page's files: a broken game's problem dialog; hostile zips refused by
// name and in bounded memory; a game by address from another server that
// allows it (and one that does not); games dropped on the page; a store that
// refuses writes; saves exported and imported, byte for byte the headless
// player's files.
// Usage: node files_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {check, clickView, failed, freshHome, headlessRunApart, launchBrowser, loadPuppeteer, pixelsDiffer, playScriptByKeys, pngRgb,
        runApart, serveSite} from './harness.mjs';
import {makeZip, readZip} from './zips.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-files-'));
const server = await serveSite(siteDir, sourceDir);
const browser = await launchBrowser(puppeteer);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each page in a context of its own: its own store, its own one-tab lock.
async function openPage(query, tag) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.logs = [];
  page.on('pageerror', (e) => console.log(`page error (${tag}): ` + e.message));
  page.on('console', (m) => page.logs.push(m.text()));
  page.done = () => context.close();
  await page.goto(server.base + 'index.html' + query);
  return page;
}
const problemShown = (page, timeout = 15000) =>
  page.waitForFunction('document.getElementById("problem") && document.getElementById("problem").open', {timeout})
    .then(() => page.evaluate(() => ({caption: document.getElementById('problem-caption').textContent,
                                      text: document.getElementById('problem-text').textContent,
                                      tag: document.getElementById('problem').tagName})), () => null);
async function press(page, key, ms = 80) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
  await sleep(ms);
}
// The largest peak resident set (VmHWM, KiB) of this browser's renderer
// processes; 0 where /proc cannot tell.
function rendererPeakKiB() {
  const root = browser.process() && browser.process().pid;
  if (!root || !fs.existsSync('/proc/self/status')) return 0;
  const parent = (pid) => {
    try { return Number(fs.readFileSync(`/proc/${pid}/stat`, 'latin1').replace(/^.*\) /s, '').split(' ')[1]); } catch (e) { return 0; }
  };
  const ours = (pid) => { for (let p = Number(pid), n = 0; p > 1 && n < 20; p = parent(p), ++n) if (p === root) return true; return false; };
  let peak = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (!cmd.includes('--type=renderer') || !ours(pid)) continue;
      const m = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'));
      if (m) peak = Math.max(peak, Number(m[1]));
    } catch (e) { /* gone */ }
  }
  return peak;
}
const gameFiles = (g) => fs.readdirSync(path.join(sourceDir, 'games', g)).filter((f) => f !== 'win.txt').sort()
  .map((f) => [f, fs.readFileSync(path.join(sourceDir, 'games', g, f))]);

const sections = [];

// --- A broken game: the desktop's box, naming the file as the player knows it --
sections.push(['broken', async () => {
  const bad = Buffer.from('"Bad",x,sheet.bmp,3000,4,abc,160,jump.wav,stomp.wav,clear.wav,miss.wav,tune.mid\r\n');
  server.extra.set('/t/bad.zip', makeZip([['bad/bad.lvd', bad]]));
  const page = await openPage('?game=t/bad.zip&fresh=1', 'bad');
  const shown = await problemShown(page);
  const want = 'bad.zip: bad/bad.lvd:1: the row count "abc" is not a number';
  check(shown && shown.tag === 'DIALOG' && shown.caption === 'Leapvista: a problem' && shown.text === want,
        `broken game: a <dialog> "Leapvista: a problem" names the file as the player knows it ("${shown && shown.text}")`);
  const f0 = await page.evaluate(() => window.leapvista.frame);
  await sleep(400);
  const f1 = await page.evaluate(() => window.leapvista.frame);
  check(f0 === f1 && f0 < 0, `broken game: the program waits while the dialog is open (frame ${f0}, then ${f1})`);
  await page.click('#problem-ok');
  await page.click('#view').catch(() => {});
  const ran = await page.waitForFunction('window.leapvista.frame > 5', {timeout: 10000}).then(() => true, () => false);
  check(ran && !(await page.evaluate(() => window.leapvista.loaded)), 'broken game: after OK the title runs without a game');
  await page.done();
  // Under input= it is logged and answered at once, as headless logs a box.
  const scripted = await openPage('?game=t/bad.zip&input=tests/web/open_and_play.txt&fast=1&fresh=1', 'bad scripted');
  await scripted.waitForFunction('window.leapvista.frame > 150', {timeout: 20000}).catch(() => {});
  const logged = scripted.logs.filter((l) => l.startsWith('message box: Leapvista: a problem: '));
  check(logged.length === 1 && logged[0] === 'message box: Leapvista: a problem: ' + want &&
        !scripted.logs.some((l) => l.includes('/opened/')),
        `broken game under input=: logged once, no internal path ("${logged[0]}")`);
  await scripted.done();
}]);

// --- Under input= the open dialog is answered as headless answers it ---------
sections.push(['cancel', async () => {
  // No answer left: cancelled, and the title goes on (the script then
  // decides on Open again and on the other rows as the native run does).
  const script = 'tests/web/open_and_play.txt';
  const frames = [129, 131, 200, 320, 399];
  const home = path.join(tmp, 'cancel-home');
  fs.mkdirSync(path.join(home, 'system'), {recursive: true});
  fs.copyFileSync(path.join(sourceDir, 'data/system/config.dat'), path.join(home, 'system/config.dat'));
  const shots = path.join(tmp, 'cancel-shots');
  const r = await runApart(player, ['--headless', '--home', home, '--seed', '1', '--input', script, '--shots', shots,
                                    '--shot-frames', frames.join(',')], {cwd: sourceDir});
  check(r.status === 0, 'open under input=: the headless run');
  const page = await openPage(`?play&seed=1&input=${script}&shots=${frames.join(',')}&fast=1&fresh=1`, 'cancel');
  const through = await page.waitForFunction('window.leapvista.finished', {timeout: 20000}).then(() => true, () => false);
  let same = 0;
  for (const f of frames) {
    const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
    const want = pngRgb(path.join(shots, String(f).padStart(6, '0') + '.png'));
    if (pixelsDiffer(shot ? Buffer.from(shot, 'base64') : null, want) === 0) ++same;
  }
  check(through && same === frames.length && !(await page.evaluate(() => document.getElementById('dialog').open)),
        `open under input=: no answer cancels the dialog, as headless does (${same} of ${frames.length} views as natively)`);
  await page.done();
}]);

// --- Hostile zips: refused by name, within bounded memory --------------------
sections.push(['hostile', async () => {
  // 2 GiB of zeros as one entry that says it holds 1,000 bytes: a
  // megabyte of zeros deflated with a sync flush, two thousand times over,
  // then an empty last block.
  const mb = zlib.deflateRawSync(Buffer.alloc(1 << 20), {finishFlush: zlib.constants.Z_SYNC_FLUSH});
  const last = zlib.deflateRawSync(Buffer.alloc(0));
  const bomb = Buffer.concat([...Array(2048).fill(mb), last]);
  const sky = gameFiles('sky');
  const named = (pairs) => makeZip(pairs.map(([n, b]) => [Buffer.from(n), b]));
  const cases = [
    ['bomb.zip', makeZip([['g/g.lvd', Buffer.alloc(1000), {packed: bomb, size: 1000}]]),
     /^bomb\.zip: g\/g\.lvd: damaged zip entry \(it unpacks to more than the 1,000 bytes its directory declares\)/],
    ['huge.zip', makeZip([['g/g.lvd', Buffer.alloc(10), {size: 100 * 1024 * 1024}]]),
     /^huge\.zip: g\/g\.lvd: refused \(it unpacks to 100 MiB; an entry may hold at most 64 MiB\)/],
    ['climb.zip', named([['sky/sky.lvd', sky.find(([f]) => f === 'sky.lvd')[1]], ['sky/../../evil.txt', Buffer.from('x')]]),
     /^climb\.zip: sky\/\.\.\/\.\.\/evil\.txt: refused \(a name with "\.\.", outside its folder\)/],
    ['dots.zip', named([['..', Buffer.from('x')]]), /^dots\.zip: \.\.: refused \(a name with "\.\."/],
    ['absolute.zip', named([['/etc/sky.lvd', Buffer.from('x')]]), /^absolute\.zip: \/etc\/sky\.lvd: refused \(an absolute name\)/],
    ['twice.zip', named([['g/a.lvd', Buffer.from('x')], ['g/a.lvd', Buffer.from('y')]]),
     /^twice\.zip: g\/a\.lvd: refused \(the zip holds two files of the same name\)/],
    ['fileandfolder.zip', named([['g/a', Buffer.from('x')], ['g/a/b.lvd', Buffer.from('y')]]),
     /^fileandfolder\.zip: g\/a: refused \(the zip holds a file and a folder of the same name\)/],
  ];
  console.log(`note: the bomb zip is ${bomb.length.toLocaleString('en')} bytes for 2 GiB of zeros`);
  // One page led from zip to zip (fresh=1 keeps nothing between them), the
  // bomb first so the page's process has held nothing else before.
  let page = null;
  for (const [name, bytes, want] of cases) {
    server.extra.set('/t/' + name, bytes);
    if (!page) page = await openPage(`?game=t/${name}&fresh=1`, 'hostile zips');
    else await page.goto(server.base + 'index.html' + `?game=t/${name}&fresh=1`);
    const t0 = Date.now();
    const shown = await problemShown(page, 30000);
    const ms = Date.now() - t0;
    const state = await page.evaluate(() => ({
      opened: (() => { try { return window.Module.FS.readdir('/opened').length - 2; } catch (e) { return 0; } })(),
      heap: performance.memory ? performance.memory.usedJSHeapSize : 0,
    }));
    check(shown && want.test(shown.text) && state.opened === 0,
          `hostile zip ${name}: refused, nothing opened ("${shown && shown.text}")`);
    if (name === 'bomb.zip') {
      // The peak resident memory of the browser's page processes (Linux).
      const peak = rendererPeakKiB();
      console.log(`note: the bomb refused ${ms} ms after the page asked for it; JS heap then ${(state.heap / 1048576).toFixed(1)} MiB` +
                  (peak ? `, the page processes' peak resident memory ${(peak / 1024).toFixed(0)} MiB` : ''));
      check(state.heap < 200 * 1048576 && (!peak || peak < 1024 * 1024),
            `hostile zip: the bomb is refused within bounded memory (JS heap ${(state.heap / 1048576).toFixed(1)} MiB` +
            (peak ? `, peak resident ${(peak / 1024).toFixed(0)} MiB of any page process` : '') + ')');
    }
  }
  await page.done();
}]);

// --- A game by address from a second server that allows it -------------------
sections.push(['by address', async () => {
  const served = new Map();
  for (const [f, b] of gameFiles('sky')) served.set('/games/sky/' + f, b);
  served.set('/sky.zip', makeZip(gameFiles('sky').map(([f, b]) => [Buffer.from('sky/' + f), b])));
  const origins = [];
  const makeServer = (cors) => http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const body = served.get(url);
    const headers = cors ? {'Access-Control-Allow-Origin': '*'} : {};
    if (!body) { res.writeHead(404, headers); res.end(); return; }
    res.writeHead(200, {...headers, 'Content-Type': 'application/octet-stream'});
    res.end(body);
  });
  for (const cors of [true, false]) {
    const s = makeServer(cors);
    await new Promise((r) => s.listen(0, '127.0.0.1', r));
    origins.push({s, base: `http://localhost:${s.address().port}`});
  }
  const frames = [100, 130, 300];
  const ref = await headlessRunApart(player, sourceDir, 'games/sky/sky.lvd', path.join(sourceDir, 'games/sky/win.txt'), frames, 'sky-url');
  for (const url of [`${origins[0].base}/games/sky/sky.lvd`, `${origins[0].base}/sky.zip`]) {
    const page = await openPage(`?game=${encodeURIComponent(url)}&seed=1&input=games/sky/win.txt&shots=${frames.join(',')}&fast=1&fresh=1`, 'cors');
    await page.waitForFunction('window.leapvista.frame >= 300', {timeout: 30000}).catch(() => {});
    let same = 0;
    for (const f of frames) {
      const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
      if (pixelsDiffer(shot ? Buffer.from(shot, 'base64') : null, ref.shot(f)) === 0) ++same;
    }
    check(same === frames.length && (await page.evaluate(() => window.leapvista.loaded)),
          `game by address: ${url.replace(/:\d+/, ':PORT')} from a server that allows it plays as natively (${same} of ${frames.length} views)`);
    await page.done();
  }
  // A .lvd whose sheet the server lacks: the load fails as a missing file does.
  served.delete('/games/sky/sheet.bmp');
  const missing = await openPage(`?game=${encodeURIComponent(origins[0].base + '/games/sky/sky.lvd')}&fresh=1`, 'missing');
  const m = await problemShown(missing);
  check(m && /^sky\.lvd:.*sheet\.bmp/.test(m.text) && !m.text.includes('/opened/'),
        `game by address: a file it names that the server lacks fails the load ("${m && m.text}")`);
  await missing.done();
  const refused = await openPage(`?game=${encodeURIComponent(origins[1].base + '/sky.zip')}&fresh=1`, 'no cors');
  const r = await problemShown(refused);
  check(r && /sky\.zip: cannot be fetched/.test(r.text), `game by address: a server that does not allow it is named ("${r && r.text}")`);
  await refused.done();
  for (const o of origins) o.s.close();
}]);

// --- Drops: a zip onto the open dialog, a .lvd and its files onto the title ---
sections.push(['drops', async () => {
  // A drop event whose DataTransfer the page builds from these files.
  async function drop(page, files) {
    await page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const [name, b64] of list) {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        dt.items.add(new File([bytes], name));
      }
      document.getElementById('view').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
    }, files.map(([n, b]) => [n, Buffer.from(b).toString('base64')]));
  }
  const demo = gameFiles('demo');
  {
    const page = await openPage('?play&fresh=1', 'drop zip');
    await clickView(page);
    await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
    for (const k of ['ArrowDown', 'ArrowDown', ' ']) await press(page, k);
    const open = await page.waitForFunction('document.getElementById("dialog").open', {timeout: 10000}).then(() => true, () => false);
    await drop(page, [['demo.zip', makeZip(demo.map(([f, b]) => [Buffer.from('demo/' + f), b]))]]);
    const loaded = await page.waitForFunction('!document.getElementById("dialog").open && window.leapvista.loaded', {timeout: 10000})
      .then(() => true, () => false);
    check(open && loaded, 'drop: a .zip dropped on the open dialog opens its game');
    await page.done();
  }
  {
    // A folder: a page cannot put one in a DataTransfer, so the drop carries
    // entries shaped as the browser's (FileSystemEntry: a folder read in
    // batches until an empty one).
    const page = await openPage('?play&fresh=1', 'drop folder');
    await clickView(page);
    await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
    await page.evaluate((list) => {
      const file = (name, b64) => ({isFile: true, isDirectory: false, name,
        file: (ok) => ok(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name))});
      const folder = (name, children) => ({isFile: false, isDirectory: true, name, createReader: () => {
        const batches = [children.slice(0, 3), children.slice(3), []];
        return {readEntries: (ok) => ok(batches.shift() || [])};
      }});
      const top = folder('そら', list.map(([n, b]) => file(n, b)));
      const ev = new Event('drop', {bubbles: true, cancelable: true});
      Object.defineProperty(ev, 'dataTransfer', {value: {items: [{webkitGetAsEntry: () => top}], files: []}});
      document.getElementById('view').dispatchEvent(ev);
    }, gameFiles('sky').map(([n, b]) => [n, Buffer.from(b).toString('base64')]));
    const loaded = await page.waitForFunction('window.leapvista.loaded', {timeout: 10000}).then(() => true, () => false);
    const where = await page.evaluate(() => { try { return window.Module.FS.readdir('/opened/1/そら').length - 2; } catch (e) { return -1; } });
    check(loaded && where === gameFiles('sky').length, `drop: a folder's entries (read in batches) open its game (${where} files)`);
    await page.done();
  }
  {
    const page = await openPage('?play&fresh=1', 'drop lvd');
    await clickView(page);
    await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
    await drop(page, demo);
    const loaded = await page.waitForFunction('window.leapvista.loaded', {timeout: 10000}).then(() => true, () => false);
    const title = await page.evaluate(() => document.title);
    check(loaded && title === 'Hop Trail', `drop: a .lvd and its files dropped on the title open the game ("${title}")`);
    await page.done();
  }
}]);

// --- The address names the game that is on, so a reload brings it back -------
sections.push(['address', async () => {
  const page = await openPage('?play&fresh=1', 'address');
  await clickView(page);
  await page.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
  for (const k of ['ArrowDown', 'ArrowDown', ' ']) await press(page, k);
  await page.waitForFunction('document.getElementById("dialog").open', {timeout: 10000});
  // The bundled games by their titles, not their paths.
  const offered = await page.evaluate(() => [...document.querySelectorAll('#dialog-games button')].map((b) => b.textContent));
  check(offered.join(', ') === 'Hop Trail, Brick Keep, そらのさんぽ', `open: the dialog lists the games by title (${offered.join(', ')})`);
  const chosen = await page.evaluate(() => {
    const b = document.querySelector('#dialog-games button[data-game="games/sky/sky.lvd"]');
    b.click();
    return b.textContent;
  });
  await page.waitForFunction('window.leapvista.loaded', {timeout: 10000}).catch(() => {});
  await sleep(200);
  const named = await page.evaluate(() => new URLSearchParams(location.search).get('game'));
  check(named === 'games/sky/sky.lvd', `address: a bundled game opened through Open is named in the address (${chosen}: ?game=${named})`);
  const title = await page.evaluate(() => document.title);
  await page.reload();
  await page.click('#view').catch(() => {});
  const back = await page.waitForFunction('window.leapvista.loaded', {timeout: 15000}).then(() => true, () => false);
  const again = await page.evaluate(() => document.title);
  check(back && again === title, `address: a reload brings the game back ("${again}")`);
  await page.done();
}]);

// --- A store that refuses writes: the game goes on, the dialog shows once,
// the old save stays ------------------------------------------------------------
sections.push(['refusing store', async () => {
  const page = await openPage('?game=games/demo/demo.lvd&seed=1', 'refusing store');
  await clickView(page);
  await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});
  await press(page, ' ', 120);  // Start
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) === 3', {timeout: 10000});
  await sleep(300);
  const stored = () => page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('/home/web');
    req.onsuccess = () => {
      const g = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/home/web/Hop Trail.sav');
      g.onsuccess = () => resolve(g.result ? btoa(String.fromCharCode(...g.result.contents)) : null);
    };
  }));
  const onDisk = () => page.evaluate(() => window.leapvista.readFile('/home/web/Hop Trail.sav'));
  await press(page, 'r', 60);
  await page.waitForFunction(() => window.leapvista.readFile('/home/web/Hop Trail.sav') !== null, {timeout: 5000});
  await sleep(500);
  const first = await stored();
  check(first !== null && first === (await onDisk()), 'refusing store: a first save is kept in the store');
  // From now on every write transaction aborts at its end, as a full quota
  // does.
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const r = put.apply(this, args);
      const t = this.transaction;
      r.addEventListener('success', () => { try { t.abort(); } catch (e) { /* over */ } });
      return r;
    };
  });
  await page.keyboard.down('ArrowRight');
  await sleep(400);
  await page.keyboard.up('ArrowRight');
  await press(page, 'r', 60);
  const shown = await problemShown(page, 5000);
  if (!shown) console.log(page.logs.slice(-10).join('\n'), await page.evaluate(() => [window.leapvista.frame, window.leapvista.scene(window.leapvista.frame)]));
  check(shown && /Hop Trail\.sav/.test(shown.text) && /not kept/.test(shown.text) && /Export/.test(shown.text),
        `refusing store: the problem dialog says what was not kept, why, and that Export keeps a copy ("${shown && shown.text}")`);
  await page.click('#problem-ok').catch(() => {});
  const f0 = await page.evaluate(() => window.leapvista.frame);
  await press(page, 'r', 60);  // a second refused write: no second dialog
  await sleep(800);
  const after = await page.evaluate(() => ({frame: window.leapvista.frame, open: !!document.querySelector('#problem[open]')}));
  check(after.frame > f0 + 10 && !after.open, `refusing store: the game goes on (frame ${f0} then ${after.frame}), the dialog once`);
  const now = await onDisk();
  check(now !== first && (await stored()) === first, 'refusing store: the page plays the new save, the store keeps the old one whole');
  await page.done();
}]);

// --- A store that cannot be read: the defaults, nothing written over it -------
sections.push(['unreadable store', async () => {
  const context = await browser.createBrowserContext();
  const open = async (query, before) => {
    const page = await context.newPage();
    page.on('pageerror', (e) => console.log('page error (unreadable): ' + e.message));
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(server.base + 'index.html' + query);
    return page;
  };
  const config = (page) => page.evaluate(() => atob(window.leapvista.readFile('/home/web/system/config.dat') || ''));
  let page = await open('?game=games/demo/demo.lvd&seed=1');
  await clickView(page);
  await playScriptByKeys(page, path.join(sourceDir, 'tests/web/settings_and_save.txt'));
  await page.close();
  page = await open('?play');
  await page.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const kept = await config(page);
  const save = await page.evaluate(() => window.leapvista.readFile('/home/web/Hop Trail.sav'));
  await page.close();
  // Every read of the store fails.
  page = await open('?game=games/demo/demo.lvd&seed=1', () => {
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode) {
      if (mode !== 'readwrite') throw new DOMException('the test refuses reads', 'UnknownError');
      return transaction.call(this, names, mode);
    };
  });
  const shown = await problemShown(page);
  const during = await config(page);
  await page.click('#problem-ok').catch(() => {});
  await page.click('#view').catch(() => {});
  const ran = await page.waitForFunction('window.leapvista.frame > 130', {timeout: 10000}).then(() => true, () => false);
  check(shown && /could not be read/.test(shown.text) && ran && during.startsWith('#TRUE#') && kept.startsWith('#FALSE#'),
        `unreadable store: said once ("${shown && shown.text.slice(0, 60)}..."), the game runs on the defaults`);
  await page.close();
  page = await open('?play');
  await page.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000});
  const after = await config(page);
  const saveAfter = await page.evaluate(() => window.leapvista.readFile('/home/web/Hop Trail.sav'));
  check(after === kept && saveAfter === save && save !== null,
        'unreadable store: the settings and the save kept before are still there afterwards, unchanged');
  await page.close();
  await context.close();
}]);

// --- Export and import, byte for byte the headless player's files -------------
sections.push(['export', async () => {
  const script = 'tests/web/settings_and_save.txt';
  const home = freshHome(sourceDir, path.join(tmp, 'export-home'));
  const r = await runApart(player, ['--headless', '--home', home, '--seed', '1', '--input', script, 'games/demo/demo.lvd'],
                           {cwd: sourceDir});
  check(r.status === 0, 'export: the headless run of the settings and save script');
  const want = new Map([['system/config.dat', fs.readFileSync(path.join(home, 'system/config.dat'))]]);
  for (const f of fs.readdirSync(home)) if (f.endsWith('.sav')) want.set(f, fs.readFileSync(path.join(home, f)));
  const downloads = path.join(tmp, 'downloads');
  fs.mkdirSync(downloads);
  const page = await openPage(`?game=games/demo/demo.lvd&seed=1&input=${script}&fast=1&fresh=1`, 'export');
  await page.waitForFunction('window.leapvista.stored === true', {timeout: 30000});
  const file = path.join(downloads, 'leapvista-saves.zip');
  if (browser.engine === 'chromium') {
    const cdp = await page.createCDPSession();
    await cdp.send('Page.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('[data-action="export"]');
  } else {
    // Elsewhere no protocol call takes a download: the page's own link is
    // read where it is clicked.
    await page.evaluate(() => {
      window.testDownload = null;
      HTMLAnchorElement.prototype.click = function () {
        const name = this.download;
        fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
          let s = '';
          for (const x of new Uint8Array(b)) s += String.fromCharCode(x);
          window.testDownload = {name, bytes: btoa(s)};
        });
      };
    });
    await page.click('[data-action="export"]');
    const got = await page.waitForFunction('window.testDownload', {timeout: 5000}).then(() =>
      page.evaluate(() => window.testDownload), () => null);
    if (got && got.name === path.basename(file)) fs.writeFileSync(file, Buffer.from(got.bytes, 'base64'));
  }
  for (let i = 0; i < 50 && !fs.existsSync(file); ++i) await sleep(100);
  let entries = [];
  try { entries = readZip(fs.readFileSync(file)); } catch (e) { /* checked below */ }
  const same = entries.length === want.size && entries.every(([n, b]) => want.has(n) && want.get(n).equals(b));
  check(same, `export: the zip holds ${[...want.keys()].join(', ')} byte for byte as the headless player wrote them ` +
              `(${entries.map(([n]) => n).join(', ')})`);
  await page.done();

  // The other way: the headless player's folder into a fresh page.
  const imp = await openPage('?play&fresh=1', 'import');
  await imp.waitForFunction('window.leapvista.frame >= 0 || document.querySelector("[data-action=import]")', {timeout: 30000});
  await sleep(300);
  const upload = async (files) => {
    const paths = files.map(([n, b]) => {
      const p = path.join(tmp, 'up-' + Math.random().toString(36).slice(2), n);
      fs.mkdirSync(path.dirname(p), {recursive: true});
      fs.writeFileSync(p, b);
      return p;
    });
    await (await imp.$('input[data-import]')).uploadFile(...paths);
  };
  const readHome = (n) => imp.evaluate((p) => window.leapvista.readFile('/home/web/' + p), n);
  await upload([['desktop.zip', makeZip([...want].map(([n, b]) => [Buffer.from(n), b]), {utf8: true})]]);
  await imp.waitForFunction(() => /^Imported/.test(document.getElementById('status').textContent), {timeout: 10000}).catch(() => {});
  let all = true;
  for (const [n, b] of want) all = all && (await readHome(n)) === b.toString('base64');
  check(all, 'import: the headless player\'s zip is in the page\'s program folder, byte for byte');
  // A zip of the whole folder (its name on top, the program's own files in
  // it) takes only the settings and the saves.
  {
    const settings = Buffer.from('#TRUE#,#FALSE#,32,88,37,39,40,38,81,82\r\n');
    await upload([['whole.zip', makeZip([['leapvista/system/config.dat', settings], ['leapvista/system/select.wav', Buffer.from('RIFF')],
                                         ['leapvista/leapvista', Buffer.from('ELF')], ['leapvista/games/x/old.sav', Buffer.from('x')]])]]);
    await imp.waitForFunction(() => document.getElementById('status').textContent ===
                              'Imported system/config.dat (the settings apply from the next start).', {timeout: 10000}).catch(() => {});
    const took = await imp.evaluate(() => document.getElementById('status').textContent);
    check(took === 'Imported system/config.dat (the settings apply from the next start).' && (await readHome('system/config.dat')) === settings.toString('base64') &&
          (await readHome('leapvista')) === null && (await readHome('old.sav')) === null,
          `import: a zip of a whole program folder gives its settings and saves only ("${took}")`);
    await upload([['desktop.zip', makeZip([...want].map(([n, b]) => [Buffer.from(n), b]), {utf8: true})]]);
    await imp.waitForFunction((n) => window.leapvista.readFile('/home/web/system/config.dat') === n, {timeout: 10000},
                              want.get('system/config.dat').toString('base64')).catch(() => {});
  }
  const saveName = [...want.keys()].find((n) => n.endsWith('.sav'));
  const oldSave = want.get(saveName);
  // Another save of the same title: asked first; kept, then replaced.
  const other = Buffer.from(oldSave);
  other.writeInt16LE(other.readInt16LE(other.length - 2) - 7, other.length - 2);
  for (const answer of ['no', 'yes']) {
    await upload([[saveName, other]]);
    const asked = await imp.waitForFunction('document.getElementById("ask") && document.getElementById("ask").open', {timeout: 5000})
      .then(() => true, () => false);
    await imp.click(`#ask [data-answer="${answer}"]`).catch(() => {});
    await sleep(300);
    const now = await readHome(saveName);
    const wantNow = answer === 'no' ? oldSave : other;
    check(asked && now === wantNow.toString('base64'),
          `import: a save that exists is replaced only when the player says so (${answer === 'no' ? 'Keep' : 'Replace'})`);
  }
  // A damaged save: refused with a clear line, nothing changed.
  const cut = other.subarray(0, other.length - 3);
  await upload([['mixed.zip', makeZip([['system/config.dat', Buffer.from('#FALSE#,#FALSE#,32,88,37,39,40,38,81,82\r\n')], [saveName, cut]])]]);
  const refusedImport = await problemShown(imp, 5000);
  check(refusedImport && refusedImport.text.startsWith(saveName + ': not a save this player can read (it is cut short') &&
        (await readHome(saveName)) === other.toString('base64') &&
        (await readHome('system/config.dat')) === want.get('system/config.dat').toString('base64'),
        `import: a damaged save is refused, changing nothing ("${refusedImport && refusedImport.text}")`);
  await imp.done();
}]);

// The parts side by side in Chromium, whose pages in other contexts stay
// shown and focused; Firefox and WebKit focus only the newest, so one at a
// time there. The key script played by real keys, which must land on its
// frames, plays alone first.
async function runSections(names, width) {
  const queue = names.map((n) => sections.find(([name]) => name === n));
  await Promise.all(Array.from({length: browser.engine === 'chromium' ? width : 1}, async () => {
    for (let next; (next = queue.shift());) {
      const [name, run] = next;
      try { await run(); } catch (e) { check(false, `${name}: ${e.message.split('\n')[0]}`); }
    }
  }));
}
await runSections(['unreadable store'], 1);
await runSections(sections.map(([name]) => name).filter((n) => n !== 'unreadable store'), 3);

await browser.close();
await server.close();
fs.rmSync(tmp, {recursive: true, force: true});
console.log(failed() ? `${failed()} check(s) failed` : 'all checks passed');
process.exit(failed() ? 1 : 0);

// SPDX-License-Identifier: MIT
// The page's fetches against hostile servers: an endless home= and input=
// stop at their bounds and say which, a list of games past its bound is
// said, the bar shows no end while an answer is awaited, a name that leaves
// its game's folder is refused before any request, and a missing game says
// what the server said. Run: node fetch_test.mjs SITE_DIR SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import {check, finish, launchChromium, loadPuppeteer, serveSite} from './harness.mjs';

const [siteDir, sourceDir] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const GAME = 'games/demo/demo.lvd';

async function openPage(query) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  page.on('pageerror', (e) => console.log(`page error (${query}): ` + e.message));
  page.done = () => context.close();
  await page.goto(server.base + 'index.html' + query);
  return page;
}
const problem = (page, timeout = 20000) =>
  page.waitForFunction('document.getElementById("problem") && document.getElementById("problem").open', {timeout})
    .then(() => page.evaluate(() => document.getElementById('problem-text').textContent), () => null);

// An answer that never ends, counting what it sent.
const endless = {sent: 0};
const sendForever = (req, res) => {
  res.writeHead(200, {'Content-Type': 'application/octet-stream'});
  const chunk = Buffer.alloc(1024 * 1024, 0x41);
  const more = () => {
    for (let more = true; more && !res.destroyed;) {
      endless.sent += chunk.length;
      more = res.write(chunk);
    }
    if (!res.destroyed) res.once('drain', more);
  };
  more();
};
server.extra.set('/t/endless.zip', sendForever);
server.extra.set('/t/endless.txt', sendForever);

{
  const page = await openPage(`?game=${GAME}&seed=1&home=t/endless.zip`);
  const said = await problem(page);
  check(said === 't/endless.zip: refused (larger than 64 MiB, the most this page reads of a program folder\'s zip)',
        `home=: an endless answer stops at its bound, which is named ("${said}")`);
  // The browser's network layer reads ahead of the page, more so on a
  // loaded machine: twice the bound still tells a bounded read from an
  // unbounded one, which reads on for gigabytes.
  check(endless.sent < 128 * 1024 * 1024, `home=: the page stopped reading near the bound (${(endless.sent / 1048576).toFixed(0)} MiB sent)`);
  await page.click('#problem-ok');
  await page.click('#view').catch(() => {});
  const plays = await page.waitForFunction('window.leapvista.frame >= 100', {timeout: 20000}).then(() => true, () => false);
  check(plays, 'home=: the game then plays from the defaults');
  await page.done();
}
{
  endless.sent = 0;
  const page = await openPage(`?game=${GAME}&seed=1&input=t/endless.txt&fast=1`);
  const said = await page.waitForFunction('/refused/.test(document.getElementById("status").textContent)', {timeout: 20000})
    .then(() => page.evaluate(() => document.getElementById('status').textContent), () => '');
  check(said === 't/endless.txt: refused (larger than 16 MiB, the most this page reads of an input script)' &&
        page.logs.some((l) => l === 'message box: Leapvista: a problem: ' + said),
        `input=: an endless script stops at its bound, said and logged ("${said}")`);
  await page.done();
}

// An answer awaited: the bar has no end while it is.
{
  let asked = null;
  server.extra.set('/t/silent.zip', (req, res) => { asked = res; });
  const page = await openPage(`?game=${GAME}&seed=1&home=t/silent.zip`);
  const t0 = Date.now();
  while (!asked && Date.now() - t0 < 20000) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 200));
  const bar = await page.evaluate(() => ({
    shown: !document.getElementById('loading').hidden,
    value: document.getElementById('loading-bar').getAttribute('value'),
    text: document.getElementById('loading-text').textContent,
  }));
  check(asked && bar.shown && bar.value === null, `the bar shows no end while the server has not answered (${JSON.stringify(bar)})`);
  if (asked) asked.destroy();
  await page.done();
}

// The list of games past its bound: said, not read on.
{
  const games = server.extra.get('/games.json');
  server.extra.set('/games.json', Buffer.alloc(2 * 1024 * 1024, 0x20));
  const page = await openPage('');
  const said = await page.waitForFunction('/refused/.test(document.getElementById("status").textContent)', {timeout: 20000})
    .then(() => page.evaluate(() => document.getElementById('status').textContent), () => '');
  check(said === 'games.json: refused (larger than 1 MiB, the most this page reads of the list of games)',
        `games.json: past its bound, said ("${said}")`);
  if (games) server.extra.set('/games.json', games); else server.extra.delete('/games.json');
  await page.done();
}

// A game whose sheet leaves its folder once decoded: refused by name, never
// asked for; a game the server lacks: the server's answer.
{
  const sky = fs.readFileSync(path.join(sourceDir, 'games/sky/sky.lvd'));
  const at = sky.indexOf('sheet.bmp');
  server.extra.set('/t/climb/climb.lvd', Buffer.concat([sky.subarray(0, at), Buffer.from('%2e%2e/secret.bmp'), sky.subarray(at + 9)]));
  const before = server.stats.requests.length;
  const page = await openPage('?game=t/climb/climb.lvd&seed=1');
  const said = await problem(page);
  const asked = server.stats.requests.slice(before).filter((u) => /secret/.test(u));
  check(said === 'climb.lvd: %2e%2e/secret.bmp: refused (a name outside the game folder)' && asked.length === 0,
        `a name that leaves the folder once decoded is refused before any request ("${said}"; asked: ${asked.join(' ')})`);
  await page.done();
  const missing = await openPage('?game=t/nothere.lvd');
  const told = await problem(missing);
  check(told === 't/nothere.lvd: cannot be fetched (HTTP 404)', `a missing game says what the server said ("${told}")`);
  await missing.done();
}

// A game by address that names every kind of file (the sky game: its
// sheet, four waves, tune and menu sounds): each is asked for by the name
// the player's reader gives, lies where the program looks for it, and the
// ones a few keys reach are read when the program uses them.
{
  const names = ['sheet.bmp', 'jump.wav', 'stomp.wav', 'clear.wav', 'miss.wav', 'tune.mid', 'cursor.wav', 'decide.wav'];
  for (const f of ['sky.lvd', ...names]) server.extra.set('/t/sky/' + f, fs.readFileSync(path.join(sourceDir, 'games/sky', f)));
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // Every file the program and the page open to read, from the program's
  // start.
  await page.evaluateOnNewDocument(() => {
    window.opened = [];
    let m;
    Object.defineProperty(window, 'Module', {configurable: true, get: () => m, set(v) {
      m = v;
      if (!v || v.lvWrapped) return;
      v.lvWrapped = true;
      const init = v.onRuntimeInitialized;
      v.onRuntimeInitialized = function (...a) {
        const open = v.FS.open;
        v.FS.open = function (p, flags, ...rest) {
          // Reads only, not the page's own writes of the fetched files.
          if (typeof flags === 'string' ? flags === 'r' : (flags & 3) === 0) window.opened.push(String(p));
          return open.call(this, p, flags, ...rest);
        };
        return init.apply(this, a);
      };
    }});
  });
  const before = server.stats.requests.length;
  await page.goto(server.base + 'index.html?game=t/sky/sky.lvd&seed=1');
  await page.waitForSelector('#view', {visible: true, timeout: 30000});
  await page.click('#view');
  await page.waitForFunction('window.leapvista.loaded && window.leapvista.frame > 102', {timeout: 30000});
  const tap = async (key) => {
    const f = await page.evaluate(() => window.leapvista.frame);
    await page.keyboard.down(key);
    await page.waitForFunction((g) => window.leapvista.frame > g + 2, {timeout: 5000}, f);
    await page.keyboard.up(key);
    await page.waitForFunction((g) => window.leapvista.frame > g + 5, {timeout: 5000}, f);
  };
  await tap('ArrowDown');  // the cursor sound
  await tap('ArrowUp');
  await tap('Space');  // Start: the decide sound
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) === 3', {timeout: 10000}).catch(() => {});
  await tap('Space');  // a jump
  await new Promise((r) => setTimeout(r, 300));
  const got = await page.evaluate((ns) => {
    const folder = window.opened.map((p) => /^(\/opened\/[^/]+\/)sky\.lvd$/.exec(p)).find((x) => x);
    const root = folder ? folder[1] : '';
    const there = ns.filter((n) => { try { Module.FS.stat(root + n); return true; } catch (e) { return false; } });
    return {root, there, opened: window.opened.filter((p) => p.startsWith(root)).map((p) => p.slice(root.length))};
  }, names);
  const asked = server.stats.requests.slice(before).filter((u) => u.startsWith('/t/sky/')).map((u) => u.slice(7));
  for (const n of names) {
    const used = ['stomp.wav', 'clear.wav', 'miss.wav'].includes(n) || got.opened.includes(n);
    check(asked.includes(n) && got.there.includes(n) && used,
          `by address: ${n} fetched, in the game's folder` + (used && got.opened.includes(n) ? ', read by the program' : ''));
  }
  await context.close();
}

await finish(browser, server);

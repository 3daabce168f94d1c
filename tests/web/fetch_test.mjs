// SPDX-License-Identifier: MIT
// The page's fetches against hostile servers: an endless home= and input=
// stop at their bounds and say which, a list of games past its bound is
// said, the bar shows no end while an answer is awaited, a name that leaves
// its game's folder is refused before any request, and a missing game says
// what the server said. Run: node fetch_test.mjs SITE_DIR SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import {check, failed, launchChromium, loadPuppeteer, serveSite} from './harness.mjs';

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
  check(endless.sent < 96 * 1024 * 1024, `home=: the page stopped reading near the bound (${(endless.sent / 1048576).toFixed(0)} MiB sent)`);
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

await browser.close();
await server.close();
const n = failed();
console.log(n ? `${n} check(s) failed` : 'all checks passed');
process.exit(n ? 1 : 0);

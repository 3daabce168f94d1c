// SPDX-License-Identifier: MIT
// Record and watch: a session played through the page's own keyboard and
// touch controls is saved by Record as a text file, which the headless
// player replays to the same trace (the scene and the hero's place at
// every pass); a watch link plays it again at the page's pace with its
// seed and settings; a recording of another game is refused with one line.
// Run: node record_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import crypto from 'node:crypto';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import {check, finish, freshHome, launchChromium, loadPuppeteer, serveSite} from './harness.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-record-'));
process.on('exit', () => fs.rmSync(tmp, {recursive: true, force: true}));
const GAME = 'games/demo/demo.lvd';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const frame = (page) => page.evaluate(() => window.leapvista.frame);
async function passes(page, n) {
  const f = await frame(page);
  await page.waitForFunction((t) => window.leapvista.frame >= t, {timeout: 20000, polling: 5}, f + n);
}
// The scene and the hero's place of every pass from..to.
const passesOf = (page, from, to) => page.evaluate((a, b) => {
  const out = [];
  for (let f = a; f <= b; ++f) out.push([f, window.leapvista.scene(f), ...(window.leapvista.hero(f) || [])]);
  return out;
}, from, to);

// --- A session through the page's keys and touch controls ---------------------
const page = await browser.newPage();
page.on('pageerror', (e) => console.log('page error: ' + e.message));
await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
const cdp = await browser.target().createCDPSession();
await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: tmp});
await page.goto(server.base + `index.html?game=${GAME}&seed=7`);
await page.waitForSelector('#view', {visible: true, timeout: 30000});
await page.touchscreen.tap(...(await page.evaluate(() => {
  const b = document.getElementById('view').getBoundingClientRect();
  return [b.left + b.width / 2, b.top + b.height / 2];
})));
await page.waitForFunction('window.leapvista.frame > 104', {timeout: 30000});
const place = async (key) => page.evaluate((k) => {
  const b = document.querySelector(`#stage [data-key="${k}"]`).getBoundingClientRect();
  return [b.left + b.width / 2, b.top + b.height / 2];
}, key);
await page.keyboard.down('Space');  // Start (it acts when the key comes up)
await passes(page, 4);
await page.keyboard.up('Space');
await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) === 3', {timeout: 10000}).catch(() => {});
await passes(page, 10);
const finger = await page.touchscreen.touchStart(...(await place('right')));  // walk on the pad
await passes(page, 20);
await page.keyboard.press('Space');  // a tap: down and up in one message step
await passes(page, 15);
await finger.end();
await page.touchscreen.tap(...(await place('jump')));  // a touch tap
await passes(page, 10);
await page.keyboard.down('ArrowLeft');
await passes(page, 12);
await page.keyboard.press('Space');
await passes(page, 8);
await page.keyboard.up('ArrowLeft');
await passes(page, 30);
await page.click('[data-action="record"]');
const saved = path.join(tmp, 'leapvista-recording.txt');
for (let t = 0; t < 100 && !fs.existsSync(saved); ++t) await sleep(50);
const text = fs.existsSync(saved) ? fs.readFileSync(saved, 'utf8') : '';
const inPage = await page.evaluate(() => window.leapvista.recording());
const last = Math.max(...text.split('\n').filter((l) => /^\d+/.test(l)).map((l) => Number(l.split(' ')[0])));
const upTo = last + 20;
await page.waitForFunction((t) => window.leapvista.frame >= t, {timeout: 20000}, upTo);
const played = await passesOf(page, 100, upTo);
await page.close();

const digest = crypto.createHash('sha256').update(fs.readFileSync(path.join(sourceDir, GAME))).digest('hex');
const settings = fs.readFileSync(path.join(sourceDir, 'data/system/config.dat'), 'latin1').replace(/\r?\n$/, '');
const head = text.split('\n').slice(0, 4);
check(head.join('\n') === `# leapvista recording\n# seed 7\n# settings ${settings}\n# game ${digest} Hop Trail`,
      `record: the recording names the seed, the settings and the game (${JSON.stringify(head)})`);
check(inPage.startsWith(text) && /^\d+ \+32$/m.test(text) && /^\d+ 39$/m.test(text) && /^\d+ 37$/m.test(text),
      'record: Save recording downloads it as a text file, with the taps (+KEY) and the held keys of the pad and the keyboard');

// The headless player replays it to the same passes.
const rec = path.join(tmp, 'rec.txt');
fs.writeFileSync(rec, text);
const trace = path.join(tmp, 'replay.jsonl');
const r = spawnSync(player, ['--headless', '--home', freshHome(sourceDir, path.join(tmp, 'home')), '--seed', '7', '--input', rec,
                             '--trace', trace, '--frames', String(upTo - 99), GAME], {cwd: sourceDir, encoding: 'utf8'});
const replayed = r.status === 0 ? fs.readFileSync(trace, 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l))
  .map((t) => [t.f, t.scene, t.hero[0], t.hero[1]]) : [];
const firstDiff = played.findIndex((p, i) => JSON.stringify(p) !== JSON.stringify(replayed[i]));
const moved = new Set(played.map((p) => p[2])).size;
check(r.status === 0 && firstDiff < 0 && replayed.length === played.length && moved > 10,
      `record: the headless player replays it to the same scene and place at every pass (${played.length} passes, ` +
      `${moved} places` + (firstDiff >= 0 ? `; first differs: ${JSON.stringify(played[firstDiff])} vs ${JSON.stringify(replayed[firstDiff])}` : '') +
      (r.status ? '; ' + r.stderr : '') + ')');

// --- Watch: the same passes at the page's pace, with its seed and settings ----
server.extra.set('/t/rec.txt', Buffer.from(text));
{
  const context = await browser.createBrowserContext();
  const w = await context.newPage();
  w.on('console', (m) => console.log('watch page: ' + m.text()));
  await w.goto(server.base + `index.html?game=${GAME}&watch=t/rec.txt`);
  await w.waitForSelector('#view', {visible: true, timeout: 30000});
  await w.click('#view');
  await w.waitForFunction('window.leapvista.frame >= 110', {timeout: 30000});
  const t0 = Date.now(), f0 = await frame(w);
  await w.waitForFunction((t) => window.leapvista.frame >= t, {timeout: 60000}, upTo);
  const perPass = (Date.now() - t0) / ((await frame(w)) - f0);
  const watched = await passesOf(w, 100, upTo);
  const own = await w.evaluate(() => atob(window.leapvista.readFile('/home/web/system/config.dat') || ''));
  check(JSON.stringify(watched) === JSON.stringify(played),
        `watch: the recording plays the same scene and place at every pass (${watched.length} passes)`);
  check(perPass > 20 && own === settings + '\r\n', `watch: at the page's pace (${perPass.toFixed(1)} ms a pass), with the settings it names`);
  await context.close();
}
{
  const context = await browser.createBrowserContext();
  const w = await context.newPage();
  await w.goto(server.base + 'index.html?game=games/sky/sky.lvd&watch=t/rec.txt');
  const said = await w.waitForFunction('document.getElementById("problem") && document.getElementById("problem").open', {timeout: 20000})
    .then(() => w.evaluate(() => document.getElementById('problem-text').textContent), () => null);
  await sleep(300);
  check(said === 't/rec.txt: a recording of "Hop Trail", not of games/sky/sky.lvd (the game\'s digest differs); not watched' &&
        (await frame(w)) < 0, `watch: a recording of another game is refused with one line ("${said}")`);
  await context.close();
}

await finish(browser, server);

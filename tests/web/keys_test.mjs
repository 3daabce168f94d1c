// SPDX-License-Identifier: MIT
// The keys on the page: the help names the keys as set; the keys panel
// refuses what the keys window refuses, writes config.dat as the native
// player writes it, and the game then plays with the new key.
// Usage: node keys_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, clickView, failed, launchBrowser, loadPuppeteer, serveSite} from './harness.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchBrowser(puppeteer);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-keys-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const page = await browser.newPage();
page.on('pageerror', (e) => console.log('page error: ' + e.message));
await page.goto(server.base + 'index.html?game=games/demo/demo.lvd&seed=1&fresh=1');
await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
await clickView(page);
await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});

const help = () => page.evaluate(() => [...document.querySelectorAll('#keys-help dt')].map((dt) =>
  dt.textContent + '=' + dt.nextElementSibling.textContent));
const before = await help();
check(before.includes('Space=Jump, choose') && before.includes('Q=Pause') && before.includes('Escape=Pause, resume') &&
      before.includes('F11=Full screen') && !before.some((l) => /Spare/.test(l)),
      `help: the keys as set, Escape and F11 among them (${before.join(', ')})`);

// The panel: a row per key; a refused key leaves the row as it was.
await page.click('[data-action="keys"]');
await page.waitForFunction('document.querySelectorAll("#keys-rows button").length === 7', {timeout: 5000});
const row = (slot) => page.evaluate((s) => document.querySelector(`#keys-rows button[data-slot="${s}"]`).textContent, slot);
const status = () => page.evaluate(() => document.getElementById('keys-status').textContent);
async function tryKey(slot, key) {
  await page.click(`#keys-rows button[data-slot="${slot}"]`);
  const said = await status();
  await page.keyboard.press(key);
  await page.waitForFunction((s) => document.getElementById('keys-status').textContent !== s, {timeout: 3000}, said)
    .catch(() => {});
  return status();
}
const refusals = [
  ['F11', 'F11 is kept for fullscreen'],
  ['F12', 'F12 is kept for screenshots'],
  ['ArrowLeft', 'Left is already the key for "Left"'],
  ['KeyX', 'X is already the key for "Spare (unused)"'],
];
for (const [key, why] of refusals) {
  const said = await tryKey(0, key);
  check(said === why && (await row(0)) === 'Jump, choose: Space', `panel: ${key} for Jump is refused ("${said}")`);
}
// Escape while a key is awaited changes nothing and keeps the panel open.
const esc = await tryKey(0, 'Escape');
check(esc === '' && (await row(0)) === 'Jump, choose: Space' &&
      (await page.evaluate(() => document.getElementById('keys-panel').open)), 'panel: Escape leaves the key as it was');
const took = await tryKey(0, 'KeyZ');
check(took === 'Jump, choose: Z' && (await row(0)) === 'Jump, choose: Z', `panel: Z for Jump is taken ("${took}")`);
// No key reaches the game while the panel is open.
check((await page.evaluate(() => window.leapvista.scene(window.leapvista.frame))) === 1, 'panel: the game stays on the title');
await page.click('#keys-save');
await page.waitForFunction('!document.getElementById("keys-panel").open', {timeout: 3000}).catch(() => {});
check(!(await page.evaluate(() => document.getElementById('keys-panel').open)), 'panel: Save closes it');

// config.dat as the native player writes these settings: it reads a file
// that says them loosely and writes its own form back at its close.
const written = Buffer.from(await page.evaluate(() => window.leapvista.readFile('/home/web/system/config.dat')) || '',
                            'base64');
const home = path.join(tmp, 'home');
fs.mkdirSync(path.join(home, 'system'), {recursive: true});
fs.writeFileSync(path.join(home, 'system/config.dat'), '#TRUE# , #TRUE# , 90 , 88 , 37 , 39 , 40 , 38 , 81 , 82\n');
const r = spawnSync(player, ['--headless', '--home', home, '--frames', '3'], {encoding: 'utf8'});
const native = fs.readFileSync(path.join(home, 'system/config.dat'));
check(r.status === 0 && written.equals(native),
      `settings: config.dat as the native player writes it ("${written.toString('latin1').trim()}", ` +
      `native "${native.toString('latin1').trim()}")`);

const after = await help();
check(after.includes('Z=Jump, choose') && !after.includes('Space=Jump, choose'), `help: now Z jumps (${after.join(', ')})`);

// Space is no key of the game now; Z starts the stage from the title.
async function tap(key) {
  await page.keyboard.down(key);
  await sleep(120);
  await page.keyboard.up(key);
  await sleep(300);
  return page.evaluate(() => window.leapvista.scene(window.leapvista.frame));
}
const onSpace = await tap(' ');
check(onSpace === 1, `play: Space no longer chooses (scene ${onSpace})`);
const onZ = await tap('z');
check(onZ !== 1, `play: Z chooses as Space did (scene ${onZ})`);

await page.close();

// A pad's stick and buttons through the same model: the stick pushed down
// twice moves the title's cursor to Open, A chooses it.
{
  // A context of its own: the first page's offline copy serves no page here.
  const padContext = await browser.createBrowserContext();
  const padPage = await padContext.newPage();
  padPage.on('pageerror', (e) => console.log('page error (pad): ' + e.message));
  await padPage.evaluateOnNewDocument(() => {
    window.testPad = {id: 'test pad', index: 0, mapping: 'standard', connected: true, axes: [0, 0, 0, 0],
                      buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
    navigator.getGamepads = () => [window.testPad];
  });
  await padPage.goto(server.base + 'index.html?play&seed=1&fresh=1');
  await padPage.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  await padPage.click('#view');
  await padPage.waitForFunction('window.leapvista.frame > 20', {timeout: 30000});
  for (const step of [() => { window.testPad.axes[1] = 0.9; }, () => { window.testPad.axes[1] = 0; },
                      () => { window.testPad.axes[1] = 0.9; }, () => { window.testPad.axes[1] = 0; },
                      () => { window.testPad.buttons[0].pressed = true; }, () => { window.testPad.buttons[0].pressed = false; }]) {
    await padPage.evaluate(step);
    await sleep(100);
  }
  const opened = await padPage.waitForFunction('document.getElementById("dialog").open', {timeout: 5000})
    .then(() => true, () => false);
  check(opened, 'pad: the stick moves the title cursor to Open and A chooses it');
  await padContext.close();
}

await browser.close();
await server.close();
fs.rmSync(tmp, {recursive: true, force: true});
console.log(failed() ? `${failed()} check(s) failed` : 'all checks passed');
process.exit(failed() ? 1 : 0);

// SPDX-License-Identifier: MIT
// A second tab offers to play there instead: with the first in a stage it
// asks first (and No leaves both as they were); Yes closes the first's
// program as the window's close does, and the second plays on the store
// as the first left it: its settings and its save.
// Run: node takeover_test.mjs SITE_DIR SOURCE_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import {check, clickView, finish, launchChromium, loadPuppeteer, playScriptByKeys, serveSite} from './harness.mjs';

const [siteDir, sourceDir] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const context = await browser.createBrowserContext();
const LINK = 'index.html?game=games/demo/demo.lvd&seed=1';

const first = await context.newPage();
first.on('pageerror', (e) => console.log('page error (first): ' + e.message));
await first.goto(server.base + LINK);
await clickView(first);
// Option turns the sound off, a stage is started and saved (the reload
// test's keys, without its close).
const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lv-takeover-')), 'keys.txt');
fs.writeFileSync(script, fs.readFileSync(path.join(sourceDir, 'tests/web/settings_and_save.txt'), 'utf8').replace(/^340 !close\n?/m, ''));
await playScriptByKeys(first, script);
fs.rmSync(path.dirname(script), {recursive: true, force: true});
const inStage = await first.waitForFunction('window.leapvista.scene(window.leapvista.frame) === 3', {timeout: 10000})
  .then(() => true, () => false);
const save = await first.evaluate(() => window.leapvista.readFile('/home/web/Hop Trail.sav'));

const second = await context.newPage();
second.on('pageerror', (e) => console.log('page error (second): ' + e.message));
await second.goto(server.base + LINK);
const offered = await second.waitForSelector('[data-action="take-over"]', {visible: true, timeout: 15000}).then(() => true, () => false);
check(inStage && offered && (await second.evaluate(() => window.leapvista.refused)),
      'second tab: refused, with "Play here instead"');
const ask = async (answer) => {
  await second.click('[data-action="take-over"]');
  const asked = await second.waitForSelector('dialog#ask[open]', {timeout: 5000}).then(() => true, () => false);
  if (asked) await second.click(`dialog#ask [data-answer="${answer}"]`);
  return asked;
};
const askedNo = await ask('no');
await new Promise((r) => setTimeout(r, 200));
// The first, now behind, still passes (slowly: a hidden tab's timers are
// held back).
const f0 = await first.evaluate(() => window.leapvista.frame);
await first.waitForFunction((f) => window.leapvista.frame > f, {timeout: 5000, polling: 50}, f0).catch(() => {});
check(askedNo && (await first.evaluate(() => !window.leapvista.finished)) && (await second.evaluate(() => window.leapvista.frame)) < 0,
      'second tab: with the first in a stage it asks first; No leaves the first playing');

const askedYes = await ask('yes');
const plays = await second.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000}).then(() => true, () => false);
const said = await first.evaluate(() => document.getElementById('status').textContent);
const gone = await first.evaluate(() => [window.leapvista.takenOver, window.leapvista.finished]);
const read = await second.evaluate(() => [window.leapvista.readFile('/home/web/system/config.dat'), window.leapvista.readFile('/home/web/Hop Trail.sav')]);
check(askedYes && gone[0] === true && gone[1] === true && /now plays in another tab/.test(said),
      `first tab: Yes closes its program and it says so ("${said}")`);
// The settings are written at the close (the record of them before).
check(plays && save !== null && atob(read[0] || '').startsWith('#FALSE#') && read[1] === save,
      `second tab: plays, on the store as the first left it (its settings "${atob(read[0] || '').trim()}" and its save)`);

await context.close();
await finish(browser, server);

// SPDX-License-Identifier: MIT
// A link carrying any of the test contract's parameters plays in a folder
// of its own: the visitor's settings, saves and kept games are byte for
// byte as before it, and it takes no store lock. A plain game link still
// plays in the visitor's folder. Run: node own_folder_test.mjs SITE_DIR SOURCE_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import {check, clickView, finish, launchChromium, loadPuppeteer, serveSite} from './harness.mjs';
import {makeZip} from './zips.mjs';

const [siteDir, sourceDir] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const context = await browser.createBrowserContext();
const GAME = 'games/demo/demo.lvd';
const SAVE = '/home/web/Hop Trail.sav';

async function openPage(query) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error (${query}): ` + e.message));
  await page.goto(server.base + 'index.html' + query);
  return page;
}

// Every record of the page's databases (the program folder's store and the
// kept games), contents in base64: what a visitor has in this browser.
const everything = (page) => page.evaluate(async () => {
  const b64 = (v) => {
    if (v instanceof Uint8Array) { let s = ''; for (const c of v) s += String.fromCharCode(c); return 'bytes:' + btoa(s); }
    if (Array.isArray(v)) return v.map(b64);
    if (v && typeof v === 'object') return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, b64(x)]));
    return v;
  };
  const out = {};
  for (const {name} of await indexedDB.databases()) {
    const db = await new Promise((res, rej) => { const r = indexedDB.open(name); r.onsuccess = () => res(r.result); r.onerror = rej; });
    for (const store of db.objectStoreNames) {
      const s = db.transaction(store).objectStore(store);
      const [keys, values] = await Promise.all([s.getAllKeys(), s.getAll()].map((r) => new Promise((res) => { r.onsuccess = () => res(r.result); })));
      out[name + ' ' + store] = keys.map((k, i) => [k, b64(values[i])]);
    }
    db.close();
  }
  return JSON.stringify(out);
});

// The visitor's own folder: a plain visit, a save and other settings the
// page stores after the pass that wrote them, and a kept game.
const visitorSettings = '#FALSE#\n';
const visitorSave = 'not a real save, only bytes to find again';
{
  const page = await openPage(`?game=${GAME}&seed=1`);
  await clickView(page);
  await page.waitForFunction('window.leapvista.frame > 105', {timeout: 30000});
  await page.evaluate((save, settings) => {
    Module.FS.writeFile('/home/web/Hop Trail.sav', save);
    Module.FS.writeFile('/home/web/system/config.dat', settings);
  }, visitorSave, visitorSettings);
  await page.waitForFunction(async (save) => {
    const db = await new Promise((res) => { const r = indexedDB.open('/home/web'); r.onsuccess = () => res(r.result); });
    const got = await new Promise((res) => {
      const r = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(save);
      r.onsuccess = () => res(r.result);
    });
    db.close();
    return !!got;
  }, {polling: 100, timeout: 10000}, SAVE);
  await page.evaluate(async () => {
    const {keepFiles} = await import('./kept.js');
    await keepFiles([['k.lvd', new TextEncoder().encode('"Kept",,a.bmp,0,0,0,0,,,,,\r\n')]], 'k.lvd');
  });
  await page.close();
}
const lister = await openPage('?nothing');
const before = await everything(lister);
check(before.includes('Hop Trail.sav') && before.includes('Kept'), 'the visitor has a save and a kept game');

// A zip of a program folder without settings: home= gives exactly it.
server.extra.set('/t/home.zip', makeZip([['Other.sav', Buffer.from('another title')]]));
// A recording of the demo game, for watch=.
const digest = crypto.createHash('sha256').update(fs.readFileSync(path.join(sourceDir, GAME))).digest('hex');
server.extra.set('/t/rec.txt', Buffer.from(`# leapvista recording\n# seed 1\n# settings #FALSE#\n# game ${digest} Hop Trail\n100\n`));

const links = [
  ['fresh=1', `?game=${GAME}&seed=1&fresh=1`],
  ['home=', `?game=${GAME}&seed=1&home=t/home.zip`],
  ['input=', `?game=${GAME}&seed=1&input=tests/web/open_and_play.txt`],
  ['answer-open=', `?play&answer-open=${GAME}`],
  ['shots=', `?game=${GAME}&seed=1&shots=101`],
  ['fast=1', `?game=${GAME}&seed=1&fast=1`],
  ['watch=', `?game=${GAME}&watch=t/rec.txt`],
];
for (const [name, query] of links) {
  const page = await openPage(query);
  await page.click('#view').catch(() => {});
  const ran = await page.waitForFunction('window.leapvista.frame >= 100', {timeout: 30000}).then(() => true, () => false);
  const folder = await page.evaluate(() => {
    const list = (d) => Module.FS.readdir(d).filter((n) => n !== '.' && n !== '..')
      .flatMap((n) => (Module.FS.isDir(Module.FS.stat(d + '/' + n).mode) ? list(d + '/' + n) : [d + '/' + n]));
    return {files: list('/home/web').sort(), settings: window.leapvista.readFile('/home/web/system/config.dat')};
  });
  const want = name === 'home=' ? ['/home/web/Other.sav', '/home/web/system/select.wav']
                                : ['/home/web/system/config.dat', '/home/web/system/select.wav'];
  check(ran && folder.files.join() === want.join(), `${name}: plays in a folder of its own (${folder.files.join(', ')})`);
  if (name === 'fresh=1') {
    // No lock: the visitor's own tab plays beside it, in the visitor's folder.
    const plain = await openPage(`?game=${GAME}&seed=1`);
    const plays = await plain.waitForFunction('window.leapvista.frame >= 0', {timeout: 30000}).then(() => true, () => false);
    const save = await plain.evaluate((p) => window.leapvista.readFile(p), SAVE);
    check(plays && !(await plain.evaluate(() => window.leapvista.refused)) && save === btoa(visitorSave),
          'fresh=1 takes no store lock; a plain link beside it plays in the visitor\'s folder, its save there');
    await plain.close();
  }
  // What the link's session writes stays in its own folder.
  await page.evaluate(() => {
    Module.FS.writeFile('/home/web/Hop Trail.sav', 'written by a test link');
    Module.FS.writeFile('/home/web/system/config.dat', '#TRUE#\n');
  });
  const f = await page.evaluate(() => window.leapvista.frame);
  await page.waitForFunction((g) => window.leapvista.frame > g + 2, {timeout: 30000}, f).catch(() => {});
  await page.close();
  const after = await everything(lister);
  check(after === before, `${name}: the visitor's settings, saves and kept games are as before, byte for byte`);
}
await lister.close();

await context.close();
await finish(browser, server);

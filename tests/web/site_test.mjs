// SPDX-License-Identifier: MIT
// The site as a first visitor and a returning one meet it:
//  - on a slow network the loading shows a bar of the bytes, at most 1.0 MB
//    comes before the first frame, and a key pressed meanwhile starts the
//    game once it is there;
//  - after one visit the service worker has it all: a reload offline still
//    plays; a new build's worker replaces the old cache;
//  - the manifest names the page and its icons.
// Usage: node site_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import fs from 'node:fs';
import path from 'node:path';
import {check, clickView, failed, launchChromium, loadPuppeteer, serveSite} from './harness.mjs';

const [siteDir, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const started = performance.now();
const GAME = '?game=games/demo/demo.lvd';

async function openPage() {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  return page;
}

// --- Loading on a slow network -----------------------------------------------
{
  const page = await openPage();
  await page.emulateNetworkConditions({download: 4e6 / 8, upload: 4e6 / 8, latency: 40});
  await page.goto(server.base + 'index.html' + GAME, {waitUntil: 'domcontentloaded'});
  const bar = await page.waitForFunction(() => {
    const b = document.getElementById('loading-bar');
    return !document.getElementById('loading').hidden && b.value > 0 && b.value < b.max && window.leapvista.firstFrameMs === null &&
      {value: b.value, max: b.max, text: document.getElementById('loading-text').textContent};
  }, {timeout: 20000, polling: 20}).then((h) => h.jsonValue(), () => null);
  check(bar && bar.max > 500000, `loading: a bar of the bytes shows before the first frame (${bar ? bar.text : 'none'})`);
  await page.keyboard.press('Space');
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  // What came before the first frame, headers included (a size, not a time).
  const bytes = await page.evaluate(() => {
    const first = window.leapvista.firstFrameMs;
    let n = performance.getEntriesByType('navigation')[0].transferSize;
    for (const e of performance.getEntriesByType('resource')) if (e.responseEnd <= first) n += e.transferSize;
    return n;
  });
  check(bytes > 0 && bytes <= 1.0e6, `loading: ${(bytes / 1e6).toFixed(3)} MB transferred before the first title frame (at most 1.0 MB)`);
  const ran = await page.waitForFunction('window.leapvista.frame > 110', {timeout: 10000}).then(() => true, () => false);
  const state = await page.evaluate(() => ({press: !document.getElementById('press').hidden, loading: !document.getElementById('loading').hidden}));
  check(ran && !state.press && !state.loading, 'loading: the key pressed while loading started the game when it was there');
  await page.close();
}

// --- The manifest -----------------------------------------------------------------
{
  const m = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  const icons = m.icons.filter((i) => fs.existsSync(path.join(siteDir, i.src)));
  check(m.name === 'Leapvista' && m.display === 'standalone' && icons.length === m.icons.length &&
        m.icons.some((i) => i.sizes === '512x512'), `manifest: named, standalone, its ${icons.length} icons there`);
}

// --- The packaged site ------------------------------------------------------------
// The names in a zip's central directory.
function zipNames(b) {
  let end = b.length - 22;
  while (end >= 0 && b.readUInt32LE(end) !== 0x06054b50) --end;
  const names = [];
  for (let at = b.readUInt32LE(end + 16), n = b.readUInt16LE(end + 10); n > 0; --n) {
    const len = b.readUInt16LE(at + 28);
    names.push(b.toString('utf8', at + 46, at + 46 + len));
    at += 46 + len + b.readUInt16LE(at + 30) + b.readUInt16LE(at + 32);
  }
  return names;
}
{
  const top = path.dirname(siteDir);
  const zip = fs.readdirSync(top).find((f) => /^leapvista-web-[0-9.]+\.zip$/.test(f));
  check(!!zip, `package: make web wrote ${zip || 'no leapvista-web-VERSION.zip'}`);
  if (zip) {
    const folder = zip.replace(/\.zip$/, '') + '/';
    const names = new Set(zipNames(fs.readFileSync(path.join(top, zip))));
    const site = [];
    const walk = (d, rel) => {
      for (const e of fs.readdirSync(d, {withFileTypes: true})) {
        if (e.isDirectory()) walk(path.join(d, e.name), rel + e.name + '/');
        else site.push(rel + e.name);
      }
    };
    walk(siteDir, '');
    const missing = site.filter((f) => !names.has(folder + f));
    check(missing.length === 0, `package: it holds the whole site, ${site.length} files` + (missing.length ? ` (missing ${missing.join(' ')})` : ''));
    const licences = fs.readFileSync(path.join(siteDir, 'LICENSES.txt'), 'utf8');
    const parts = [['Leapvista', /==== Leapvista: /], ['the runtime', /==== emscripten's runtime/], ['the glyphs', /==== IPA Gothic font.*glyphs\.bin/]];
    if (fs.existsSync(path.join(siteDir, 'TimGM6mb.sf2'))) {
      parts.push(['js-synthesizer', /==== js-synthesizer/], ['FluidSynth', /==== FluidSynth/], ['the soundfont', /==== TimGM6mb soundfont/]);
    }
    const unnamed = parts.filter(([, re]) => !re.test(licences)).map(([n]) => n);
    check(names.has(folder + 'LICENSES.txt') && unnamed.length === 0,
          `package: LICENSES.txt gives the licence of each part it ships` + (unnamed.length ? ` (not of ${unnamed.join(', ')})` : ''));
  }
}

// --- Offline after one visit --------------------------------------------------
{
  const page = await openPage();
  await page.goto(server.base + 'index.html' + GAME);
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  // The worker is installed once its cache is whole.
  const kept = await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && navigator.serviceWorker.controller);
  }, {timeout: 30000, polling: 100}).then(() => true, () => false);
  check(kept, 'offline: the service worker is installed and controls the page');
  const before = await page.evaluate(() => caches.keys());
  await page.setOfflineMode(true);
  const asked = server.stats.requests.length;
  await page.reload();
  const first = await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000}).then(() => true, () => false);
  await clickView(page);
  const plays = first && await page.waitForFunction('window.leapvista.frame > 110', {timeout: 10000}).then(() => true, () => false);
  check(plays && server.stats.requests.length === asked, 'offline: a reload offline shows the title and plays');
  const format = await page.evaluate(async () => {
    try { const r = await fetch('docs/game-format.html'); return r.ok && (await r.text()).includes('<h1>'); } catch (e) { return false; }
  });
  check(format && server.stats.requests.length === asked, 'offline: the game format page reads offline too');
  // A new build: another worker, whose cache is the only one left.
  await page.setOfflineMode(false);
  const sw = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8').replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-next'");
  server.extra.set('/sw.js', Buffer.from(sw));
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  const replaced = await page.waitForFunction(async (old) => {
    const names = await caches.keys();
    return names.length === 1 && !old.includes(names[0]) && names[0].endsWith('-next') && names;
  }, {timeout: 30000, polling: 200}, before).then((h) => h.jsonValue(), () => null);
  check(replaced, `offline: a new build's worker replaces the old cache (${before.join(' ')} -> ${replaced ? replaced.join(' ') : 'not replaced'})`);
  await page.close();
}

console.log(`note: the site test took ${((performance.now() - started) / 1000).toFixed(1)} s`);
await browser.close();
await server.close();
process.exit(failed() ? 1 : 0);

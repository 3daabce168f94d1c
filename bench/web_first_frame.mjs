// SPDX-License-Identifier: MIT
// The page's first title frame on a first visit: Debian's Chromium,
// headless, a fresh profile each run (no cache, no service worker), the
// network emulated (by default 10 Mbit/s both ways and 40 ms latency), the
// site from a plain local server. Prints each run and the median: the time
// from navigation to the first frame shown, and the bytes transferred
// before it.
// With --phone it then plays the demo game's winning script on a phone-sized
// page (390 x 844, touch, ratio 3) with the processor slowed fourfold, and
// prints the pass times (the program's work in each 25 ms pass).
// Usage: node bench/web_first_frame.mjs [SITE_DIR] [--runs N] [--mbit M] [--latency MS] [--game PATH] [--phone]
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchChromium, loadPuppeteer, serveSite} from '../tests/web/harness.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? args.splice(i, 2)[1] : def; };
const runs = Number(opt('--runs', 5));
const mbit = Number(opt('--mbit', 10));
const latency = Number(opt('--latency', 40));
const game = opt('--game', 'games/demo/demo.lvd');
const phone = args.includes('--phone') && args.splice(args.indexOf('--phone'), 1);
const siteDir = path.resolve(args[0] || path.join(sourceDir, 'build/web/site'));

const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const results = [];
for (let run = 0; run < runs; ++run) {
  const browser = await launchChromium(puppeteer);
  const page = await browser.newPage();
  await page.emulateNetworkConditions({download: mbit * 1e6 / 8, upload: mbit * 1e6 / 8, latency});
  const cdp = await page.createCDPSession();
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await page.goto(server.base + 'index.html?game=' + encodeURIComponent(game), {waitUntil: 'domcontentloaded'});
  await page.waitForFunction('window.leapvista && window.leapvista.firstFrameMs !== null', {timeout: 120000, polling: 10});
  const r = await page.evaluate(() => {
    const first = window.leapvista.firstFrameMs;
    const nav = performance.getEntriesByType('navigation')[0];
    let bytes = nav ? nav.transferSize : 0;
    const files = [];
    for (const e of performance.getEntriesByType('resource')) {
      if (e.responseEnd <= first) { bytes += e.transferSize; files.push(e.name.replace(/^.*\//, '') + ' ' + e.transferSize); }
    }
    return {first, bytes, files};
  });
  results.push(r);
  console.log(`run ${run + 1}: first title frame ${r.first.toFixed(0)} ms, ${(r.bytes / 1e6).toFixed(3)} MB before it (${r.files.length + 1} transfers)`);
  if (run === 0) console.log('  ' + r.files.join(', '));
  await browser.close();
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };
console.log(`median first title frame: ${median(results.map((r) => r.first)).toFixed(0)} ms at ${mbit} Mbit/s, ` +
            `${latency} ms latency; ${(median(results.map((r) => r.bytes)) / 1e6).toFixed(3)} MB transferred before it`);

if (phone) {
  const browser = await launchChromium(puppeteer);
  const page = await browser.newPage();
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
  await page.goto(server.base + 'index.html?game=games/demo/demo.lvd&seed=1&input=games/demo/win.txt');
  await page.waitForFunction('window.leapvista.done || window.leapvista.frame >= 1500', {timeout: 300000, polling: 200});
  const p = await page.evaluate(() => window.leapvista.passMs.slice(50));
  const s = [...p].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  console.log(`phone (390 x 844, ratio 3, processor 4x slower): ${p.length} passes of the demo's winning script: ` +
              `median ${at(0.5).toFixed(2)} ms, 95th percentile ${at(0.95).toFixed(2)} ms, worst ${s[s.length - 1].toFixed(2)} ms a pass`);
  await browser.close();
}
await server.close();

// SPDX-License-Identifier: MIT
// The path newcomers take, on a shared slow link shaped by the server
// (web_shaped_server.mjs): a fresh profile opens the list, clicks the first
// card at the list's first paint, and the time to the game's first title
// frame is taken; beside it, a direct link to the game. Prints each run,
// the medians, and what was fetched before the first frame and twice.
// Usage: node bench/web_list_to_title.mjs [SITE_DIR] [--runs N] [--mbit M] [--latency MS]
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchChromium, loadPuppeteer} from '../tests/web/harness.mjs';
import {shapedServer} from './web_shaped_server.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? args.splice(i, 2)[1] : def; };
const runs = Number(opt('--runs', 5));
const mbit = Number(opt('--mbit', 10));
const latency = Number(opt('--latency', 40));
const siteDir = path.resolve(args[0] || path.join(sourceDir, 'build/web/site'));

const puppeteer = loadPuppeteer(sourceDir);
const server = await shapedServer(siteDir, {mbit, latency});
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

async function firstFrameAt(page) {
  await page.waitForFunction('window.leapvista && window.leapvista.firstFrameMs !== null', {timeout: 120000, polling: 10});
  return page.evaluate(() => performance.timeOrigin + window.leapvista.firstFrameMs);
}
function fetchedTwice(log, until) {
  const seen = new Map();
  for (const e of log) if (e.at <= until + 5000 && !e.notModified) seen.set(e.url, (seen.get(e.url) || 0) + 1);
  return [...seen].filter(([, n]) => n > 1).map(([u]) => u);
}

const fromList = [], direct = [];
for (let run = 0; run < runs; ++run) {
  for (const kind of ['list', 'direct']) {
    server.reset();
    const browser = await launchChromium(puppeteer);
    const page = await browser.newPage();
    let t0, t1;
    if (kind === 'list') {
      await page.goto(server.base + 'index.html', {waitUntil: 'domcontentloaded'});
      await page.waitForSelector('[data-game]', {timeout: 60000});
      t0 = Date.now();
      await page.click('[data-game]');
      t1 = await firstFrameAt(page);
    } else {
      await page.goto(server.base + 'index.html?game=' + encodeURIComponent('games/demo/demo.lvd'), {waitUntil: 'domcontentloaded'});
      t1 = await firstFrameAt(page);
      t0 = await page.evaluate(() => performance.timeOrigin);
    }
    const before = server.log.filter((e) => e.at <= t1);
    const kb = before.reduce((n, e) => n + e.bytes, 0) / 1024;
    // A moment after the frame: what the page and its worker fetch then.
    await new Promise((r) => setTimeout(r, 1500));
    const twice = fetchedTwice(server.log, t1);
    (kind === 'list' ? fromList : direct).push(t1 - t0);
    console.log(`run ${run + 1} ${kind}: first title frame ${(t1 - t0).toFixed(0)} ms after the ${kind === 'list' ? 'click' : 'navigation'}, ` +
                `${before.length} answers begun before it (${kb.toFixed(0)} KiB)` + (twice.length ? `, fetched twice: ${twice.join(' ')}` : ''));
    await browser.close();
  }
}
console.log(`median at ${mbit} Mbit/s, ${latency} ms: from the list's click ${median(fromList).toFixed(0)} ms, ` +
            `a direct link ${median(direct).toFixed(0)} ms (${runs} runs each)`);
await server.close();

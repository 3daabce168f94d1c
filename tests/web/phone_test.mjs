// SPDX-License-Identifier: MIT
// The page on a phone: 390 x 844 CSS px, touch, a device pixel ratio of 3,
// upright and on its side.
//  - The picture is the largest whole multiple of 224 device pixels that
//    fits; the gamepad is under it upright and beside it on its side, all of
//    it inside the screen, nothing to scroll; "Tap to start".
//  - Walking right on the pad (sliding to left and back without lifting)
//    with a second finger jumping moves the hero as the same keys do in the
//    headless player: every kept view and every pass's scene are its own.
//  - Full screen takes the picture and the controls together.
// Usage: node phone_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, failed, headlessRun, launchChromium, loadPuppeteer, pixelsDiffer, serveSite} from './harness.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2).map((p) => path.resolve(p));
const puppeteer = loadPuppeteer(sourceDir);
const server = await serveSite(siteDir, sourceDir);
const browser = await launchChromium(puppeteer);
const started = performance.now();

const GAME = 'games/demo/demo.lvd';
// The views kept: every third pass over the part the test plays.
const SHOTS = '100-700';
const KEEP = (f) => f % 3 === 0;

async function phonePage(width, height, query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  await page.setViewport({width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  // What each pointer event left held, with the pass it came after: the
  // next pass is the first to read it.
  await page.evaluateOnNewDocument(() => {
    window.touchLog = [];
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel']) {
      document.addEventListener(type, () => {
        const on = [...document.querySelectorAll('#stage [data-key].on')].map((e) => e.dataset.key).sort().join(' ');
        const log = window.touchLog;
        if (!log.length || log[log.length - 1].on !== on) log.push({frame: window.leapvista.frame, on});
      });
    }
  });
  await page.goto(server.base + 'index.html' + query);
  await page.bringToFront();
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  return page;
}

// Where things are: rectangles in CSS px.
function layout(page) {
  return page.evaluate(() => {
    const r = (el) => { const b = el.getBoundingClientRect(); return {l: b.left, t: b.top, r: b.right, b: b.bottom, w: b.width, h: b.height}; };
    const controls = {};
    for (const el of document.querySelectorAll('#stage [data-key]')) controls[el.dataset.key] = r(el);
    return {
      view: r(document.getElementById('view')), pad: r(document.getElementById('dpad')), controls,
      buttons: [...document.querySelectorAll('#stage [data-action]')].map((el) => ({action: el.dataset.action, ...r(el)})),
      screen: {w: innerWidth, h: innerHeight},
      scroll: {w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight},
      press: document.getElementById('press').textContent,
      keys: [...document.querySelectorAll('[data-key]')].map((e) => e.dataset.key).sort().join(' '),
    };
  });
}
const inside = (a, s) => a.l >= 0 && a.t >= 0 && a.r <= s.w + 0.5 && a.b <= s.h + 0.5;

function checkLayout(name, L, upright, multiple = 5) {
  const w = multiple * 224 / 3;
  // (Layout rounds to 1/64 CSS px.)
  check(Math.abs(L.view.w - w) < 0.02, `${name}: the picture is ${multiple} x 224 device pixels wide (${L.view.w.toFixed(2)} CSS px)`);
  check(L.keys === 'down jump left pause right save up', `${name}: the controls are the pad, Jump, Pause and Save (${L.keys})`);
  const all = [L.view, L.pad, ...Object.values(L.controls), ...L.buttons];
  check(all.every((a) => inside(a, L.screen)), `${name}: the picture, the controls and the page's buttons are inside the screen`);
  check(L.scroll.w <= L.screen.w && L.scroll.h <= L.screen.h, `${name}: nothing to scroll (${L.scroll.w} x ${L.scroll.h})`);
  const c = L.controls;
  if (upright) {
    check(L.pad.t >= L.view.b && c.jump.t >= L.view.b, `${name}: the gamepad is under the picture`);
  } else {
    check(L.pad.r <= L.view.l && c.jump.l >= L.view.r, `${name}: the pad is left of the picture, Jump right of it`);
  }
  check(c.left.r <= c.right.l && c.up.b <= c.down.t && L.pad.r <= c.jump.l, `${name}: the pad's arrows in their places, Jump on the right`);
  const area = (a) => a.w * a.h;
  check(area(c.jump) > 2 * Math.max(area(c.pause), area(c.save)) && c.jump.w >= 72,
        `${name}: Jump is large (${c.jump.w.toFixed(0)} px), Pause and Save smaller`);
  check(L.press === 'Tap to start', `${name}: the notice says "${L.press}"`);
}

// Fingers on the screen, several at once (the protocol's touch events).
function fingers(page) {
  const down = new Map();
  return {
    async put(id, x, y) {
      if (down.has(id)) await down.get(id).move(x, y);
      else down.set(id, await page.touchscreen.touchStart(x, y));
    },
    async lift(id) { await down.get(id).end(); down.delete(id); },
  };
}
const centre = (a) => [(a.l + a.r) / 2, (a.t + a.b) / 2];
async function passes(page, n) {
  const f = await page.evaluate(() => window.leapvista.frame);
  await page.waitForFunction((t) => window.leapvista.frame >= t, {timeout: 20000, polling: 5}, f + n);
}

// --- Upright: the layout, then a walk and a jump against the headless player
{
  const page = await phonePage(390, 844, `?game=${GAME}&seed=1&fresh=1&shots=${SHOTS}`);
  const L = await layout(page);
  checkLayout('upright', L, true);
  const c = L.controls;
  const hand = fingers(page);
  // The first tap only starts the game.
  await hand.put(9, ...centre(L.view));
  await hand.lift(9);
  await page.waitForFunction('window.leapvista.frame >= 105', {timeout: 20000, polling: 5});
  // Start on the title: Jump decides (when it comes up).
  await hand.put(1, ...centre(c.jump));
  await passes(page, 4);
  await hand.lift(1);
  await passes(page, 30);
  // Right on the pad; a second finger jumps meanwhile; the first slides to
  // Left and back without lifting.
  await hand.put(2, ...centre(c.right));
  await passes(page, 15);
  await hand.put(3, ...centre(c.jump));
  await passes(page, 8);
  await hand.lift(3);
  await passes(page, 20);
  await hand.put(2, ...centre(c.left));
  await passes(page, 8);
  await hand.put(2, ...centre(c.right));
  await passes(page, 12);
  await hand.put(3, ...centre(c.jump));
  await passes(page, 5);
  await hand.lift(2);
  await hand.lift(3);
  await passes(page, 12);
  const log = await page.evaluate(() => window.touchLog);
  const last = await page.evaluate(() => window.leapvista.frame);
  // The same keys for the headless player, from the pass after each change.
  const names = {left: 'Left', right: 'Right', up: 'Up', down: 'Down', jump: 'Space', pause: 'Q', save: 'R'};
  const held = new Map();  // a later change in the same pass wins
  for (const {frame, on} of log) held.set(frame + 1, on.split(' ').filter(Boolean).map((k) => names[k]).join(' '));
  const lines = [...held].map(([f, keys]) => `${f} ${keys}`);
  const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lv-phone-')), 'touch.txt');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  console.log('note: the touches as keys: ' + lines.join(' | '));
  check(lines.length >= 8, `upright: the pad and the buttons changed the keys ${lines.length} times`);
  const frames = [];
  for (let f = 100; f <= Math.min(last, 700); ++f) if (KEEP(f)) frames.push(f);
  const ref = headlessRun(player, sourceDir, GAME, script, frames, 'phone', last + 1);
  const start = log.find((e) => e.on === 'right').frame + 1;
  const hx = (f) => ref.passes.get(f).hero;
  check(hx(last)[0] > hx(start)[0] + 16, `upright: the hero walked right (x ${hx(start)[0]} to ${hx(last)[0]})`);
  check([...ref.passes.values()].some((p) => p.f > start && p.hero[4] !== 0), 'upright: and jumped');
  let same = 0, differ = [];
  for (const f of frames) {
    const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
    const d = pixelsDiffer(shot && Buffer.from(shot, 'base64'), ref.shot(f));
    if (d === 0) ++same; else differ.push(`${f}:${d}`);
  }
  check(differ.length === 0, `upright: ${same} of ${frames.length} kept views are the headless player's` +
        (differ.length ? ` (differ: ${differ.slice(0, 8).join(' ')})` : ''));
  let sceneOk = true;
  for (let f = 100; f <= last; ++f) {
    const s = await page.evaluate((n) => window.leapvista.scene(n), f);
    if (s !== ref.passes.get(f).scene) { sceneOk = false; console.log(`note: frame ${f}: scene ${s}, headless ${ref.passes.get(f).scene}`); break; }
  }
  check(sceneOk, `upright: every pass from 100 to ${last} is in the headless scene`);
  await page.close();
}

// --- The pad stands out from the page: its ring and its keys' edges at 3:1
// at least against what is around them (WCAG's contrast of luminances).
{
  const page = await phonePage(390, 844, `?game=${GAME}&seed=1`);
  const colours = await page.evaluate(() => {
    const c = (el, prop) => getComputedStyle(el)[prop];
    const ring = document.getElementById('dpad');
    return {page: c(document.body, 'backgroundColor'), ring: c(ring, 'borderTopColor'), inRing: c(ring, 'backgroundColor'),
            keys: [...document.querySelectorAll('#dpad [data-key], #buttons [data-key]')].map((e) => c(e, 'borderTopColor'))};
  });
  const lum = (css) => {
    const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number)
      .map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
  const ring = ratio(colours.ring, colours.page);
  const keys = Math.min(...colours.keys.map((k) => Math.min(ratio(k, colours.page), ratio(k, colours.inRing))));
  check(ring >= 3 && keys >= 3 && colours.keys.length === 7,
        `the pad's ring (${ring.toFixed(2)}:1) and its ${colours.keys.length} keys (${keys.toFixed(2)}:1) stand out at 3:1`);
  await page.close();
}

// --- A smaller phone (360 x 740), both ways: 4 x 224 device pixels fit -----
for (const [w, h, upright] of [[360, 740, true], [740, 360, false]]) {
  const page = await phonePage(w, h, `?game=${GAME}&seed=1`);
  checkLayout(`${w} x ${h}`, await layout(page), upright, 4);
  await page.close();
}

// --- On its side: the layout, and full screen ------------------------------
{
  const page = await phonePage(844, 390, `?game=${GAME}&seed=1`);
  const L = await layout(page);
  checkLayout('on its side', L, false);
  await page.tap('[data-action="fullscreen"]');
  const full = await page.waitForFunction('document.fullscreenElement !== null', {timeout: 5000}).then(() => true, () => false);
  const F = await layout(page);
  const inFull = await page.evaluate(() => {
    const f = document.fullscreenElement;
    return !!f && f.contains(document.getElementById('view')) && f.contains(document.getElementById('dpad')) &&
      [...document.querySelectorAll('#stage [data-key]')].every((e) => f.contains(e) && e.getBoundingClientRect().width > 0);
  });
  check(full && inFull, 'full screen: the picture and the controls are in it together');
  check(Object.values(F.controls).every((a) => inside(a, F.screen)) && inside(F.view, F.screen) &&
        Math.abs(F.view.w * 3 / 224 - Math.round(F.view.w * 3 / 224)) < 0.01,
        `full screen: all inside the screen, the picture a whole multiple (${(F.view.w * 3 / 224).toFixed(2)} x 224)`);
  await page.close();
}

console.log(`note: the phone test took ${((performance.now() - started) / 1000).toFixed(1)} s`);
await browser.close();
await server.close();
process.exit(failed() ? 1 : 0);

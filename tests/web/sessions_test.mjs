// SPDX-License-Identifier: MIT
// Long random sessions played by the page and by the native headless player,
// compared view by view: every 25th view and every view around a change of
// scene identical, and the scene of every pass identical. The sessions run
// over the bundled games and two small games of this test's own (one by
// address as a .lvd and its files, one as a .zip); some start from other
// settings and a save (home=); some save twice and then clear the stage.
// Usage: node sessions_test.mjs SITE_DIR SOURCE_DIR HEADLESS_PLAYER
// LV_SESSIONS_SEED picks other sessions (the seed is printed).
import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {check, engine, failed, launchBrowser, loadPuppeteer, pixelsDiffer, pngRgb, runApart, serveSite} from './harness.mjs';
import {makeZip} from './zips.mjs';

const [siteDir, sourceDir, player] = process.argv.slice(2);
const puppeteer = loadPuppeteer(sourceDir);
const testSeed = Number(process.env.LV_SESSIONS_SEED || 20270103);
console.log(`note: sessions from seed ${testSeed} (LV_SESSIONS_SEED)`);
let rngState = testSeed >>> 0;
function random() {  // mulberry32
  rngState = (rngState + 0x6d2b79f5) >>> 0;
  let t = rngState;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-sessions-'));
const server = await serveSite(siteDir, sourceDir);

// --- The test's own games and program folders -----------------------------
// "Mini": the demo's map with a short time limit and an extension block (its
// own palette, physics and menu sounds, menu style 1), served as a .lvd and
// the files it names. "Minizip": the skin game under another title, as a zip.
const games = {};
{
  const demo = path.join(sourceDir, 'games/demo');
  const sky = path.join(sourceDir, 'games/sky');
  const files = new Map();
  for (const f of ['sheet.bmp', 'jump.wav', 'stomp.wav', 'clear.wav', 'miss.wav', 'tune.mid']) files.set(f, fs.readFileSync(path.join(demo, f)));
  for (const f of ['cursor.wav', 'decide.wav']) files.set(f, fs.readFileSync(path.join(sky, f)));
  let lvd = fs.readFileSync(path.join(demo, 'demo.lvd'), 'latin1');
  lvd = lvd.replace('"Hop Trail"', '"Mini Trail"').replace(',3000,', ',600,');
  lvd += '16\r\n1,1\r\n250,250,210,0,0,60,255,255,0,90,90,90,255,0,0,0,0,255,200,40,40\r\n5,12,17,8\r\ncursor.wav,decide.wav\r\n';
  files.set('mini.lvd', Buffer.from(lvd, 'latin1'));
  const dir = path.join(tmp, 'mini');
  fs.mkdirSync(dir);
  for (const [f, b] of files) {
    fs.writeFileSync(path.join(dir, f), b);
    server.extra.set('/t/mini/' + f, b);
  }
  games.mini = {native: path.join(dir, 'mini.lvd'), page: 't/mini/mini.lvd'};

  const skin = path.join(sourceDir, 'games/skin');
  const zdir = path.join(tmp, 'minizip', 'pack');
  fs.mkdirSync(zdir, {recursive: true});
  const entries = [];
  for (const f of fs.readdirSync(skin)) {
    if (f === 'win.txt') continue;
    let b = fs.readFileSync(path.join(skin, f));
    let name = f;
    if (f.endsWith('.lvd')) {
      const text = b.toString('latin1');
      const title = text.slice(0, text.indexOf(','));
      b = Buffer.from(text.replace(title, '"Zip Skin"'), 'latin1');
      name = 'pack.lvd';
    }
    fs.writeFileSync(path.join(zdir, name), b);
    entries.push([Buffer.from('pack/' + name), b]);
  }
  server.extra.set('/t/minizip.zip', makeZip(entries));
  games.minizip = {native: path.join(zdir, 'pack.lvd'), page: 't/minizip.zip'};
  for (const g of ['demo', 'skin', 'sky']) {
    const lvd = fs.readdirSync(path.join(sourceDir, 'games', g)).find((f) => f.endsWith('.lvd'));
    games[g] = {native: `games/${g}/${lvd}`, page: `games/${g}/${lvd}`, win: path.join(sourceDir, 'games', g, 'win.txt')};
  }
}

// Program folders: the build's default settings; other settings (sound
// off, other keys); and a folder that holds a save, written by the native
// player itself.
const defaultConfig = fs.readFileSync(path.join(sourceDir, 'data/system/config.dat'));
const homes = {
  plain: [['system/config.dat', defaultConfig]],
  otherKeys: [['system/config.dat', Buffer.from('#FALSE#,#TRUE#,90,88,37,39,40,38,80,83\r\n')]],
};
{
  const h = path.join(tmp, 'saved-home');
  fs.mkdirSync(path.join(h, 'system'), {recursive: true});
  fs.writeFileSync(path.join(h, 'system/config.dat'), defaultConfig);
  const r = spawnSync(player, ['--headless', '--home', h, '--seed', '1', '--input', 'tests/web/settings_and_save.txt',
                               'games/demo/demo.lvd'], {cwd: sourceDir, encoding: 'utf8'});
  if (r.status !== 0) throw new Error('the saved home: ' + r.stderr);
  homes.saved = [['system/config.dat', fs.readFileSync(path.join(h, 'system/config.dat'))]];
  for (const f of fs.readdirSync(h)) if (f.endsWith('.sav')) homes.saved.push([f, fs.readFileSync(path.join(h, f))]);
}
for (const [name, files] of Object.entries(homes)) server.extra.set(`/t/home-${name}.zip`, makeZip(files.map(([n, b]) => [Buffer.from(n), b])));

// --- Scripts -------------------------------------------------------------
// A script as the held keys of each frame from its lines.
function heldByFrame(text) {
  const lines = [];
  for (const raw of text.split('\n')) {
    const l = raw.replace(/#.*/, '').trim();
    if (!l) continue;
    const [f, ...keys] = l.split(/\s+/);
    lines.push([Number(f), keys.filter((k) => !k.startsWith('!'))]);
  }
  return lines;
}
// Random keys from `from` up to `to`, in spans of a few frames; now and then
// the window loses the focus for a while.
function randomTail(from, to, pool) {
  const out = [];
  let f = from;
  while (f < to) {
    const r = random();
    let keys = [];
    if (r > 0.25) {
      keys.push(pick(pool));
      if (random() < 0.35) keys.push(pick(pool));
      keys = [...new Set(keys)];
    }
    const events = [];
    if (random() < 0.015 && f + 70 < to) {
      out.push([f, keys, ['!unfocus']]);
      f += between(5, 60);
      out.push([f, keys, ['!focus']]);
    } else out.push([f, keys, events]);
    f += between(2, 40);
  }
  return out;
}
function scriptText(lines, end) {
  const out = ['# a random session of the page test'];
  for (const [f, keys, events = []] of lines) out.push([f, ...keys, ...events].join(' '));
  out.push(`${end} !close`);
  return out.join('\n') + '\n';
}
const poolDefault = ['Right', 'Right', 'Right', 'Left', 'Left', 'Space', 'Space', 'Space', 'Up', 'Down', 'Q', 'R', 'Escape', 'X'];
const poolOther = ['Right', 'Right', 'Left', 'Z', 'Z', 'Z', 'Up', 'Down', 'P', 'S', 'Escape', 'Space'];

// The session plans: [game, home, kind]; kind "clear" plays the game's
// winning script with two saves on the way, then random keys.
const plans = [];
for (const g of ['demo', 'skin', 'sky']) plans.push([g, 'plain', 'clear'], [g, 'saved', 'clear']);
for (const g of ['demo', 'skin', 'sky']) plans.push([g, 'plain', 'random'], [g, 'plain', 'random']);
plans.push(['demo', 'saved', 'random'], ['demo', 'otherKeys', 'random'], ['sky', 'otherKeys', 'random']);
plans.push(['mini', 'plain', 'random'], ['mini', 'plain', 'random'], ['mini', 'saved', 'random']);
plans.push(['minizip', 'plain', 'random'], ['minizip', 'otherKeys', 'random'], ['skin', 'saved', 'random']);

async function nativeRun(tag, game, homeFiles, seed, script, frames) {
  const dir = path.join(tmp, tag);
  fs.rmSync(dir, {recursive: true, force: true});
  const home = path.join(dir, 'home');
  for (const [n, b] of homeFiles) {
    fs.mkdirSync(path.dirname(path.join(home, n)), {recursive: true});
    fs.writeFileSync(path.join(home, n), b);
  }
  const scriptFile = path.join(dir, 'input.txt');
  fs.writeFileSync(scriptFile, script);
  const trace = path.join(dir, 'trace.jsonl');
  const args = ['--headless', '--home', home, '--seed', String(seed), '--input', scriptFile, '--trace', trace];
  if (frames) args.push('--shots', path.join(dir, 'shots'), '--shot-frames', frames.join(','));
  const r = await runApart(player, [...args, game], {cwd: sourceDir});
  if (r.status !== 0) throw new Error(`${tag}: the native run: ${r.stderr}`);
  const scenes = new Map();
  for (const line of fs.readFileSync(trace, 'utf8').split('\n')) if (line) { const t = JSON.parse(line); scenes.set(t.f, t.scene); }
  return {dir, scenes, script};
}

// Chromium plays every session; the other engines (slower here, and run
// beside it in the same time) a third of them: each game cleared, from a
// save too, the test's own games, the other keys.
const everyEngine = new Set(['s0', 's2', 's4', 's1', 's15', 's18', 's19']);

// The views to compare: every 25th, and three around each change of scene.
async function prepare(s) {
  const frames = new Set();
  const fs0 = [...s.probe.scenes.keys()];
  let last = null;
  for (const f of fs0) {
    if (f % 25 === 0) frames.add(f);
    const sc = s.probe.scenes.get(f);
    if (last !== null && sc !== last) for (const d of [-1, 0, 1]) if (s.probe.scenes.has(f + d)) frames.add(f + d);
    last = sc;
  }
  s.frames = [...frames].sort((a, b) => a - b);
  s.native = await nativeRun(s.tag, games[s.g].native, homes[s.home], s.seed, s.script, s.frames);
  s.changes = fs0.filter((f, k) => k && s.probe.scenes.get(f) !== s.probe.scenes.get(fs0[k - 1])).length;
  server.extra.set(`/t/${s.tag}.txt`, Buffer.from(s.script));
}

// --- The page's runs, a few at a time, each in a context of its own --------
const browser = await launchBrowser(puppeteer);
const started = Date.now();
async function playOnPage(s) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error (${s.tag}): ` + e.message));
  const query = `?game=${encodeURIComponent(games[s.g].page)}&seed=${s.seed}&input=t/${s.tag}.txt&fast=1&fresh=1` +
                `&home=t/home-${s.home}.zip&shots=${s.frames.join(',')}`;
  await page.goto(server.base + 'index.html' + query);
  const last = Math.max(...s.probe.scenes.keys());
  try {
    await page.waitForFunction('window.leapvista && window.leapvista.finished', {timeout: 120000, polling: 100});
  } catch (e) {
    check(false, `${s.tag}: the page's run is through (at frame ${await page.evaluate(() => window.leapvista.frame)} of ${last})`);
    await context.close();
    return;
  }
  const got = await page.evaluate(async (frames, first, lastF) => {
    const hashes = [];
    for (const f of frames) {
      const b = window.leapvista.shotBytes(f);
      if (!b) { hashes.push(null); continue; }
      const d = new Uint8Array(await crypto.subtle.digest('SHA-256', b));
      hashes.push(Array.from(d, (x) => x.toString(16).padStart(2, '0')).join(''));
    }
    const scenes = [];
    for (let f = first; f <= lastF + 1; ++f) scenes.push(window.leapvista.scene(f));
    return {hashes, scenes};
  }, s.frames, 100, last);
  let wrongScene = null;
  for (let f = 100; f <= last; ++f) {
    if (got.scenes[f - 100] !== s.probe.scenes.get(f)) { wrongScene = f; break; }
  }
  const extraPass = got.scenes[last + 1 - 100];
  check(wrongScene === null && extraPass === null,
        `${s.tag}: the scene of each of ${last - 99} passes as natively` +
        (wrongScene !== null ? ` (first differs at ${wrongScene}: ${got.scenes[wrongScene - 100]} against ${s.probe.scenes.get(wrongScene)})` : '') +
        (extraPass !== null ? ' (the page ran past the native end)' : ''));
  const wrong = [];
  for (const [k, f] of s.frames.entries()) {
    const want = pngRgb(path.join(s.native.dir, 'shots', String(f).padStart(6, '0') + '.png'));
    const h = crypto.createHash('sha256').update(want).digest('hex');
    if (got.hashes[k] !== h) wrong.push(f);
  }
  let detail = '';
  if (wrong.length) {
    const f = wrong[0];
    const shot = await page.evaluate((n) => window.leapvista.shot(n), f);
    const want = pngRgb(path.join(s.native.dir, 'shots', String(f).padStart(6, '0') + '.png'));
    detail = ` (${wrong.length} differ, first at frame ${f}: ${pixelsDiffer(shot ? Buffer.from(shot, 'base64') : null, want)} pixels)`;
  }
  check(!wrong.length, `${s.tag}: ${s.frames.length} views (every 25th, and around ${s.changes} scene changes) as natively${detail}`);
  await context.close();
}
// A page that fails (its engine's page process gone) fails its session only.
async function playOrSay(s) {
  try { await playOnPage(s); } catch (e) { check(false, `${s.tag}: the page's run: ${e.message.split('\n')[0]}`); }
}
// A few pages at a time, each session's as soon as its native views are in.
let free = engine() === 'webkit' ? 2 : 4;
const waiting = [];
async function inSlot(run) {
  if (free) --free;
  else await new Promise((r) => waiting.push(r));
  try { await run(); } finally { const next = waiting.shift(); if (next) next(); else ++free; }
}
let shotRuns = Promise.resolve();
const plays = [];

const sessions = [];
for (const [i, [g, home, kind]] of plans.entries()) {
  const game = games[g];
  const pool = home === 'otherKeys' ? poolOther : poolDefault;
  let chosen = null;
  for (let attempt = 0; attempt < 12 && !chosen; ++attempt) {
    const passes = between(1500, 5000);
    const end = 100 + passes;
    let lines, seed;
    if (kind === 'clear') {
      // The winning script holds for seed 1; the save key is held for two
      // frames twice on the way (each frame writes the save).
      seed = 1;
      const win = heldByFrame(fs.readFileSync(game.win, 'utf8'));
      const saves = [between(200, 260), between(320, 380)];
      lines = [];
      const keysAt = (f) => { let k = []; for (const [lf, lk] of win) if (lf <= f) k = lk; return k; };
      const marks = new Set(win.map(([f]) => f));
      for (const s of saves) { marks.add(s); marks.add(s + 2); }
      const lastWin = win[win.length - 1][0];
      for (const f of [...marks].sort((a, b) => a - b)) {
        const k = [...keysAt(f)];
        if (saves.some((s) => f >= s && f < s + 2) && !k.includes('R')) k.push('R');
        lines.push([f, k]);
      }
      lines.push(...randomTail(lastWin + 60, end - 1, pool));
    } else {
      seed = between(1, 1e9);
      lines = [[100, []], ...randomTail(105, end - 1, pool)];
    }
    const script = scriptText(lines, end);
    const tag = `s${i}-${g}-${home}-${kind}`;
    const probe = await nativeRun(tag, game.native, homes[home], seed, script, null);
    if (probe.scenes.size < 1500) continue;  // the session left early (Exit)
    chosen = {i, g, home, kind, seed, script, tag, probe};
  }
  if (!chosen) { check(false, `session ${i} (${g}, ${home}): no long session found`); continue; }
  if (engine() !== 'chromium' && !everyEngine.has(`s${i}`)) continue;
  sessions.push(chosen);
  // Its views by the native player and its page's run go on while the next
  // sessions are chosen: one shot run at a time beside the probes.
  const ready = shotRuns.then(() => prepare(chosen));
  shotRuns = ready.catch(() => {});
  plays.push(ready.then(() => inSlot(() => playOrSay(chosen)),
                        (e) => check(false, `${chosen.tag}: ${e.message.split('\n')[0]}`)));
}
await Promise.all(plays);

const passes = sessions.reduce((n, s) => n + s.probe.scenes.size, 0);
console.log(`note: ${sessions.length} sessions, ${passes} passes, the native and the pages' runs in ${((Date.now() - started) / 1000).toFixed(1)} s`);
check(sessions.length >= (engine() === 'chromium' ? 20 : everyEngine.size), `long sessions enough (${sessions.length})`);

await browser.close();
await server.close();
fs.rmSync(tmp, {recursive: true, force: true});
console.log(failed() ? `${failed()} check(s) failed` : 'all checks passed');
process.exit(failed() ? 1 : 0);

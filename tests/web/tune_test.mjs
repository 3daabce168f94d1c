// SPDX-License-Identifier: MIT
// The tune in the browser build: Debian's Chromium, headless, driven by
// puppeteer-core, plays the demo game with real keys (no input script, so
// the tune goes through the sequencer and the synthesizer worklet) and
//  - hears the tune after the page's mute, once the stage has begun;
//  - finds every event played at the frame it was sent for, none late, and
//    the notes at the tune file's own times to the frame (not on passes);
//  - hears the tune go on while the game loop is held up (a message box);
//  - hears nothing while the mute switch is on, though the tune goes on,
//    and the tune again once it is off;
//  - renders the events it was sent through the same worklet in an
//    OfflineAudioContext, which sounds, and notes what that costs.
// Usage: node tune_test.mjs SITE_DIR SOURCE_DIR
// Exit 77 (skipped) when Chromium, the npm packages or the tune's files
// cannot be had.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const [siteDir, sourceDir] = process.argv.slice(2);
const require = createRequire(path.join(sourceDir, 'package.json'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('SKIP: npm puppeteer-core is not installed (run npm ci in the source folder)');
  process.exit(77);
}
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
if (!chromium) {
  console.log('SKIP: Chromium is not installed (tools/install-deps.sh installs it)');
  process.exit(77);
}
for (const f of ['libfluidsynth-2.3.0.js', 'js-synthesizer.worklet.min.js', 'TimGM6mb.sf2']) {
  if (!fs.existsSync(path.join(siteDir, f))) {
    console.log(`SKIP: ${f} is not in the web build (npm ci for js-synthesizer, the timgm6mb-soundfont package)`);
    process.exit(77);
  }
}

let failures = 0;
function check(ok, what) {
  if (ok) console.log('ok   ' + what);
  else {
    console.log('FAIL ' + what);
    ++failures;
  }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The note-on times of a standard MIDI file (metrical division), in
// milliseconds, with its tempo map: what a player in time sounds.
function noteOnTimes(file) {
  const b = fs.readFileSync(file);
  if (b.toString('latin1', 0, 4) !== 'MThd') throw new Error(file + ': not a MIDI file');
  const tracks = b.readUInt16BE(10), division = b.readUInt16BE(12);
  if (division & 0x8000) throw new Error(file + ': SMPTE division');
  const events = [];  // [tick, kind (0 tempo, 1 note), tempo]
  let at = 14;
  for (let t = 0; t < tracks && at < b.length; ++t) {
    const len = b.readUInt32BE(at + 4);
    let p = at + 8, tick = 0, running = 0;
    const end = p + len;
    const varlen = () => { let v = 0, c; do { c = b[p++]; v = (v << 7) | (c & 0x7F); } while (c & 0x80); return v; };
    while (p < end) {
      tick += varlen();
      let status = b[p];
      if (status < 0x80) status = running; else ++p;
      if (status === 0xFF) {
        const type = b[p++], n = varlen();
        if (type === 0x51) events.push([tick, 0, (b[p] << 16) | (b[p + 1] << 8) | b[p + 2]]);
        p += n;
      } else if (status === 0xF0 || status === 0xF7) {
        p += varlen();
      } else {
        running = status;
        const kind = status & 0xF0, two = kind !== 0xC0 && kind !== 0xD0;
        const d1 = b[p++], d2 = two ? b[p++] : 0;
        if (kind === 0x90 && d2 > 0) events.push([tick, 1, d1]);
      }
    }
    at = end;
  }
  events.sort((x, y) => x[0] - y[0] || x[1] - y[1]);
  let tempo = 500000, lastTick = 0, us = 0;
  const out = [];
  for (const [tick, kind, v] of events) {
    us += (tick - lastTick) * tempo / division;
    lastTick = tick;
    if (kind === 0) tempo = v; else out.push(us / 1000);
  }
  return out;
}

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
               '.json': 'application/json'};
const server = http.createServer((req, res) => {
  const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(siteDir, url === '/' ? 'index.html' : url);
  if (!file.startsWith(siteDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-chromium-'));
// The output device is muted; the page's taps still see every sample.
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
let browser;
try {
  browser = await puppeteer.launch({executablePath: chromium, args, headless: true, protocolTimeout: 60000});
} catch (e) {
  console.log('SKIP: Chromium did not start: ' + e.message.split('\n')[0]);
  server.close();
  process.exit(77);
}

try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page: ' + m.text()); });
  // The page's peak meters run only when a test asks for them.
  await page.evaluateOnNewDocument(() => { window.lvMeter = true; });
  await page.goto(base + 'index.html?game=games/demo/demo.lvd&seed=1&fresh=1');
  await page.waitForFunction('window.leapvista.firstFrameMs !== null', {timeout: 30000});
  await page.waitForSelector('#view', {visible: true, timeout: 30000});
  await page.click('#view');  // the gesture that lets the sound start
  await page.waitForFunction('window.lvTune.ready || window.lvTune.problem', {timeout: 30000});
  check(await page.evaluate('window.lvTune.problem') === null,
        `the synthesizer loads its soundfont (${await page.evaluate('window.lvTune.problem')})`);
  await page.waitForFunction('window.leapvista.frame > 110', {timeout: 30000});
  const titlePeak = await page.evaluate('window.lvTune.peak');
  check(titlePeak < 1e-4, `no tune on the title (peak ${titlePeak})`);
  await page.evaluate('window.lvTune.resetStats(); window.lvTune.record = []');

  // Space starts the game; the stage's tune begins with it.
  await page.keyboard.down('Space');
  await sleep(120);
  await page.keyboard.up('Space');
  await page.waitForFunction('window.leapvista.scene(window.leapvista.frame) === 3', {timeout: 10000}).catch(() => {});
  const scene = await page.evaluate('window.leapvista.scene(window.leapvista.frame)');
  check(scene === 3, `the stage is under way (scene ${scene})`);
  await sleep(3000);
  const pass = await page.evaluate(() => {
    const p = window.leapvista.passMs.slice(-100).sort((a, b) => a - b);
    return {median: p[p.length >> 1], p95: p[Math.floor(p.length * 0.95)]};
  });
  console.log(`note: pass time on the stage with the tune: median ${pass.median.toFixed(3)} ms, ` +
              `95th percentile ${pass.p95.toFixed(3)} ms`);
  const heard = await page.evaluate('window.lvTune.peak');
  check(heard > 0.01, `the tune is heard while the game plays (peak ${heard.toFixed(4)})`);
  const stats = await page.evaluate('window.lvTune.stats()');
  const rate = await page.evaluate('window.lvTune.rate()');
  check(stats.notes > 5, `notes were played (${stats.notes})`);
  check(stats.late === 0 && stats.dropped === 0,
        `every event at its frame: ${stats.late} late (worst ${stats.worstLateFrames} frames), ${stats.dropped} left out`);
  console.log(`note: the earliest an event came before its frame: ${(stats.leastLeadFrames * 1000 / rate).toFixed(1)} ms ` +
              'of the 100 ms lead');
  // The onsets as played, from the first, against the file's own times: off
  // by the rounding to a frame, where frames of 25 ms passes would put them
  // up to 25 ms out.
  const want = noteOnTimes(path.join(sourceDir, 'games/demo/tune.mid'));
  const got = stats.onsets.map((f) => (f - stats.onsets[0]) * 1000 / rate);
  let worst = 0;
  for (let i = 0; i < got.length && i < want.length; ++i) worst = Math.max(worst, Math.abs(got[i] - (want[i] - want[0])));
  console.log(`note: ${got.length} onsets over ${(got[got.length - 1] || 0).toFixed(0)} ms, ` +
              `worst ${worst.toFixed(3)} ms from the file's times (${rate} Hz)`);
  check(got.length > 5 && worst < 0.05, `the notes sound at the file's times, to the frame (worst ${worst.toFixed(3)} ms)`);

  // The game held up for 1.5 s (as in a message box): the tune plays on.
  await page.evaluate(async () => {
    await window.lvTune.resetStats();
    const page = window.Module.lvPage, sleep = page.frameSleep;
    page.frameSleep = async (ms, fast) => {
      page.frameSleep = sleep;
      await new Promise((r) => setTimeout(r, 1500));
      return sleep(ms, fast);
    };
  });
  await sleep(100);  // the pass under way ends, then the loop waits
  const heldAt = await page.evaluate('window.leapvista.frame');
  await sleep(1100);
  const held = await page.evaluate(async () => [window.leapvista.frame, await window.lvTune.stats()]);
  check(held[0] === heldAt, `the game loop is held (frame ${heldAt}, then ${held[0]})`);
  check(held[1].notes > 3 && held[1].late === 0 && held[1].dropped === 0,
        `the tune plays on while the game waits: ${held[1].notes} notes, ${held[1].late} late, ${held[1].dropped} left out`);
  await sleep(500);

  // The same events through the same worklet in an OfflineAudioContext:
  // its output sounds, and the time it takes is what the worklet costs.
  const offline = await page.evaluate(async (seconds) => {
    const events = window.lvTune.record.slice();
    window.lvTune.record = null;
    const rate = 44100, frames = rate * seconds;
    const sf = await (await fetch('TimGM6mb.sf2')).arrayBuffer();
    async function render(withEvents) {
      const off = new OfflineAudioContext(2, frames, rate);
      for (const m of ['libfluidsynth-2.3.0.js', 'js-synthesizer.worklet.min.js', 'music-worklet.js']) await off.audioWorklet.addModule(m);
      const node = new AudioWorkletNode(off, 'leapvista-tune', {numberOfInputs: 0, outputChannelCount: [2]});
      node.connect(off.destination);
      await new Promise((resolve) => {
        node.port.onmessage = (e) => { if (e.data.ready) resolve(); };
        const copy = sf.slice(0);
        node.port.postMessage({soundfont: copy}, [copy]);
      });
      if (withEvents && events.length) {
        const shifted = Float64Array.from(events);
        const first = shifted[0];
        for (let i = 0; i < shifted.length; i += 4) shifted[i] -= first;
        node.port.postMessage(shifted);
      }
      await new Promise((r) => setTimeout(r, 50));
      const t0 = performance.now();
      const buffer = await off.startRendering();
      const ms = performance.now() - t0;
      let peak = 0;
      for (let c = 0; c < 2; ++c) for (const v of buffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
      return {ms, peak, quanta: frames / 128};
    }
    const idle = await render(false);
    const busy = await render(true);
    return {events: events.length / 4, idle, busy};
  }, 3);
  check(offline.busy.peak > 0.01 && offline.idle.peak < 1e-4,
        `offline, the same events sound (peak ${offline.busy.peak.toFixed(4)}; without them ${offline.idle.peak})`);
  const perQuantum = (r) => (r.ms * 1000 / r.quanta).toFixed(1);
  const perPass = (r) => (r.ms / (r.quanta / (44100 * 0.025 / 128))).toFixed(3);
  console.log(`note: the worklet renders 3 s of the stage's tune (${offline.events} events) in ` +
              `${offline.busy.ms.toFixed(0)} ms: ${perQuantum(offline.busy)} us a 128-frame quantum, ` +
              `${perPass(offline.busy)} ms a 25 ms pass (silent: ${perQuantum(offline.idle)} us, ${perPass(offline.idle)} ms)`);

  // The mute switch: the tune goes on, nothing comes out.
  await page.click('#mute');
  await sleep(200);  // the taps' window of samples from before
  await page.evaluate('window.lvTune.peak = 0; window.leapvista.audioPeak = 0; window.lvTune.resetStats()');
  await sleep(1500);
  const muted = await page.evaluate(async () => [window.lvTune.peak, window.leapvista.audioPeak, (await window.lvTune.stats()).notes]);
  check(muted[0] === 0 && muted[1] === 0, `silence with the mute switch on (tune ${muted[0]}, page ${muted[1]})`);
  check(muted[2] > 0, `the tune goes on under the mute (${muted[2]} notes)`);
  await page.click('#mute');
  await page.evaluate('window.lvTune.peak = 0');
  await sleep(1500);
  const again = await page.evaluate('window.lvTune.peak');
  check(again > 0.01, `the tune is heard again with the mute switch off (peak ${again.toFixed(4)})`);
  await page.close();
} catch (e) {
  check(false, 'the run went through: ' + e.message);
}

await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

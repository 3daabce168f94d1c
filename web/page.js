// The page around the player: the game list, the canvas, the keys, the
// sounds, the store, the dialogs and the test contract of docs/web.md.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const options = {
    game: params.get('game'),
    seed: params.get('seed'),
    input: params.get('input'),
    shots: params.get('shots'),
    fast: params.get('fast') === '1',
    fresh: params.get('fresh') === '1',
    play: params.has('play'),
  };
  const HOME = '/home/web';
  const $ = (id) => document.getElementById(id);

  // --- The test contract's window.leapvista -------------------------------
  const scenes = new Map();
  const api = {
    frame: -1,
    done: false,
    finished: false,
    status: null,
    loadMs: null,
    firstFrameMs: null,
    passMs: [],
    scene(n) { return scenes.has(n) ? scenes.get(n) : null; },
    // The kept view of FrameCount n: 224 x 224 RGB bytes, row by row, in
    // base64; null when that pass was not kept.
    shot(n) {
      const name = '/shots/' + String(n).padStart(6, '0') + '.rgb';
      try {
        const bytes = Module.FS.readFile(name);
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(s);
      } catch (e) {
        return null;
      }
    },
    // A file of the virtual file system in base64 (the store is /home/web);
    // null when there is none.
    readFile(path) {
      try { return btoa(String.fromCharCode.apply(null, Module.FS.readFile(path))); } catch (e) { return null; }
    },
    mute: false,
    audioPeak: 0,
  };
  window.leapvista = api;

  function status(text) { $('status').textContent = text; }

  // --- Keys ---------------------------------------------------------------
  const codeToKeys = new Map();
  const keysToCodes = new Map();
  const heldCodes = new Set();
  const touchHeld = new Set();
  const pressed = new Uint8Array(256);
  let focusedAtMessages = false;
  let gestureSeen = false;

  function hasFocus() { return document.hasFocus() && !document.hidden; }
  // The game's eight keys as its settings name them now: jump, spare, left,
  // right, down, up, pause, save.
  // The program tells them after every pass: nothing calls into it while it
  // waits.
  let currentKeys = [0, 0, 0, 0, 0, 0, 0, 0];
  function gameKeys() { return currentKeys; }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen();
  }

  // Gamepads (the standard layout), as the desktop maps its controllers:
  // the pad and the left stick walk, A jumps, Start pauses, Y saves.
  const padPressed = new Uint8Array(256);
  let padWas = [];
  function padControls() {
    const k = gameKeys();
    const [jump, , left, right, down, up, pause, save] = k;
    const out = [];
    for (const pad of (navigator.getGamepads ? navigator.getGamepads() : [])) {
      if (!pad) continue;
      const b = (i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
      const ax = pad.axes[0] || 0, ay = pad.axes[1] || 0, dead = 16000 / 32767;
      if (b(14) || ax < -dead) out.push(left);
      if (b(15) || ax > dead) out.push(right);
      if (b(12) || ay < -dead) out.push(up);
      if (b(13) || ay > dead) out.push(down);
      if (b(0)) out.push(jump);
      if (b(9)) out.push(pause);
      if (b(3)) out.push(save);
    }
    return out.filter((v) => v > 0 && v < 256);
  }
  function pollPads() {
    const now = padControls();
    for (const v of now) if (!padWas.includes(v)) padPressed[v] = 1;
    padWas = now;
  }

  function onKey(e, down) {
    const keys = codeToKeys.get(e.code);
    if (!keys) return;
    if (!gestureSeen) {
      // The press that lets the sound start is nobody's game input.
      if (down) firstGesture();
      e.preventDefault();
      return;
    }
    if ($('dialog').open || $('box').open) return;
    if (!e.ctrlKey && !e.metaKey) e.preventDefault();
    if (down && !e.repeat) {
      const k = gameKeys();
      if (e.code === 'F11' && !k.includes(122)) toggleFullscreen();
      if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey && !k.includes(13) && !k.includes(18)) toggleFullscreen();
    }
    if (down) {
      heldCodes.add(e.code);
      if (!e.repeat) for (const k of keys) pressed[k] = 1;
    } else {
      heldCodes.delete(e.code);
    }
  }
  function dropKeys() {
    heldCodes.clear();
    touchHeld.clear();
    pressed.fill(0);
    padPressed.fill(0);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('blur', dropKeys);

  // --- Sound --------------------------------------------------------------
  let audio = null;
  let master = null;
  let tap = null;
  let playing = null;
  const waveCache = new Map();
  function ensureAudio() {
    if (audio) return audio;
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return null;
    audio = new Ctx();
    master = audio.createGain();
    master.gain.value = api.mute ? 0 : 1;
    // A tap that keeps the loudest sample heard, for the sound test.
    tap = audio.createAnalyser();
    tap.fftSize = 2048;
    master.connect(tap);
    tap.connect(audio.destination);
    if (window.lvTune) window.lvTune.attach(audio, master);
    const buf = new Float32Array(tap.fftSize);
    setInterval(() => {
      tap.getFloatTimeDomainData(buf);
      let peak = 0;
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
      api.audioPeak = Math.max(api.audioPeak, peak);
    }, 20);
    return audio;
  }
  function setMute(on) {
    api.mute = on;
    $('mute').checked = on;
    if (master) master.gain.value = on ? 0 : 1;
    if (window.lvTune) window.lvTune.mute(on);
  }
  // The tune's device asks for the audio clock when the game opens a tune.
  window.lvTuneContext = ensureAudio;
  async function playWave(path) {
    const ctx = ensureAudio();
    if (!ctx || !gestureSeen) return;
    if (playing) { try { playing.stop(); } catch (e) { /* already ended */ } playing = null; }
    let buffer = waveCache.get(path);
    if (!buffer) {
      let bytes;
      try { bytes = Module.FS.readFile(path); } catch (e) { return; }
      try {
        buffer = await ctx.decodeAudioData(bytes.slice().buffer);
      } catch (e) {
        return;
      }
      waveCache.set(path, buffer);
    }
    const src = ctx.createBufferSource();
    src.buffer = buffer;
    src.connect(master);
    src.start();
    playing = src;
  }

  // The program stands on its first frame under "Press a key" until the
  // first key or click, so the sound starts with the game.
  let gestureDone = null;
  const gesture = new Promise((resolve) => { gestureDone = resolve; });
  function firstGesture() {
    if (gestureSeen) return;
    gestureSeen = true;
    gestureDone();
    $('press').hidden = true;
    const ctx = ensureAudio();
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }

  // --- The canvas -----------------------------------------------------------
  let ctx2d = null;
  let image = null;
  function fitCanvas() {
    const canvas = $('view');
    const box = $('stage');
    const w = box.clientWidth || window.innerWidth;
    const h = document.fullscreenElement ? window.innerHeight : Math.max(224, window.innerHeight - 160);
    const scale = Math.max(1, Math.floor(Math.min(w, h) / 224));
    canvas.style.width = 224 * scale + 'px';
    canvas.style.height = 224 * scale + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  // --- The store ------------------------------------------------------------
  // The program folder lives in IndexedDB. A file the game writes is whole
  // before it is renamed into place, and one sync carries every changed
  // file in one transaction: a save is whole or absent.
  // Syncs run one after another; each call's promise resolves once a sync
  // begun after it has finished.
  let chain = Promise.resolve();
  let lastStamp = '';
  function homeStamp() {
    const FS = Module.FS;
    const out = [];
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const p = dir + '/' + name;
        const st = FS.stat(p);
        if (FS.isDir(st.mode)) walk(p);
        else out.push(p + ':' + st.size + ':' + st.mtime.getTime());
      }
    };
    try { walk(HOME); } catch (e) { /* not mounted yet */ }
    return out.sort().join('|');
  }
  function syncStore() {
    chain = chain.then(() => new Promise((resolve) => {
      lastStamp = homeStamp();
      Module.FS.syncfs(false, (err) => {
        if (err) console.error('leapvista: the store was not written: ' + err);
        resolve();
      });
    }));
    return chain;
  }
  function syncIfChanged() {
    const stamp = homeStamp();
    if (stamp !== lastStamp) {
      lastStamp = stamp;
      syncStore();
    }
  }
  // The settings as the program's record holds them after its last pass:
  // written here, whole then renamed into place, when the page is hidden or
  // closed, as the desktop writes them at its close request.
  let settingsFile = null;
  function writeSettingsNow() {
    if (!settingsFile || !running) return;
    const FS = Module.FS;
    try {
      const tmp = settingsFile.path + '.tmp';
      FS.writeFile(tmp, settingsFile.text);
      FS.rename(tmp, settingsFile.path);
    } catch (e) {
      console.error('leapvista: settings not written: ' + e);
      return;
    }
    syncStore();
  }
  window.addEventListener('pagehide', writeSettingsNow);
  document.addEventListener('visibilitychange', () => { if (document.hidden) writeSettingsNow(); });

  // --- Dialogs --------------------------------------------------------------
  function messageBox(caption, text, warning) {
    // A scripted run answers its boxes at once, as the headless player does.
    if (options.input) {
      console.log('message box: ' + caption + ': ' + text);
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const box = $('box');
      $('box-caption').textContent = caption;
      $('box-text').textContent = text;
      box.classList.toggle('warning', warning);
      const done = () => { box.close(); dropKeys(); resolve(); };
      $('box-ok').onclick = done;
      box.oncancel = (e) => { e.preventDefault(); done(); };
      box.showModal();
      $('box-ok').focus();
    });
  }

  let openCount = 0;
  function writeTree(root, files) {
    const FS = Module.FS;
    for (const [rel, bytes] of files) {
      const parts = rel.split('/').filter((p) => p && p !== '.' && p !== '..');
      let dir = root;
      for (let i = 0; i < parts.length - 1; ++i) {
        dir += '/' + parts[i];
        try { FS.mkdir(dir); } catch (e) { /* exists */ }
      }
      FS.writeFile(dir + '/' + parts[parts.length - 1], bytes);
    }
  }
  function gamesIn(files) {
    return files.map(([rel]) => rel).filter((r) => /\.lvd$/i.test(r)).sort();
  }

  // Reads a .zip's entries (stored or deflated, the inflate is the
  // browser's); names in UTF-8 when flagged, else in CP932.
  async function unzip(buffer) {
    const b = new Uint8Array(buffer);
    const dv = new DataView(buffer);
    let end = -1;
    for (let i = b.length - 22; i >= Math.max(0, b.length - 22 - 65535); --i) {
      if (dv.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) throw new Error('not a zip file (no end record)');
    const count = dv.getUint16(end + 10, true);
    let at = dv.getUint32(end + 16, true);
    const utf8 = new TextDecoder('utf-8', {fatal: true});
    const sjis = new TextDecoder('shift_jis');
    const out = [];
    for (let n = 0; n < count; ++n) {
      if (at + 46 > b.length || dv.getUint32(at, true) !== 0x02014b50) throw new Error('damaged zip directory');
      const flags = dv.getUint16(at + 8, true);
      const method = dv.getUint16(at + 10, true);
      const csize = dv.getUint32(at + 20, true);
      const usize = dv.getUint32(at + 24, true);
      const nlen = dv.getUint16(at + 28, true);
      const xlen = dv.getUint16(at + 30, true);
      const clen = dv.getUint16(at + 32, true);
      const local = dv.getUint32(at + 42, true);
      const rawName = b.subarray(at + 46, at + 46 + nlen);
      let name;
      if (flags & 0x800) name = utf8.decode(rawName);
      else {
        try { name = utf8.decode(rawName); } catch (e) { name = sjis.decode(rawName); }
      }
      at += 46 + nlen + xlen + clen;
      name = name.replace(/\\/g, '/');
      if (name.endsWith('/')) continue;
      if (flags & 1) throw new Error(name + ': encrypted entries are not read');
      if (local + 30 > b.length || dv.getUint32(local, true) !== 0x04034b50) throw new Error(name + ': damaged zip entry');
      const start = local + 30 + dv.getUint16(local + 26, true) + dv.getUint16(local + 28, true);
      if (start + csize > b.length) throw new Error(name + ': zip entry cut short');
      const data = b.subarray(start, start + csize);
      let bytes;
      if (method === 0) bytes = data.slice();
      else if (method === 8) {
        try {
          const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
          bytes = new Uint8Array(await new Response(stream).arrayBuffer());
        } catch (e) {
          throw new Error(name + ': damaged zip entry (its compressed data does not unpack)');
        }
      } else throw new Error(name + ': zip method ' + method + ' is not read');
      if (bytes.length !== usize) throw new Error(name + ': damaged zip entry (size)');
      out.push([name, bytes]);
    }
    return out;
  }

  async function filesFromFolder(list) {
    const out = [];
    for (const f of list) out.push([f.webkitRelativePath || f.name, new Uint8Array(await f.arrayBuffer())]);
    return out;
  }

  // Puts the chosen files in the virtual file system; returns the path of
  // the game file, or throws with the reason (nothing is written then).
  async function takeFiles(files) {
    const games = gamesIn(files);
    if (!games.length) throw new Error('no .lvd game file among the chosen files');
    const root = '/opened/' + (++openCount);
    Module.FS.mkdirTree ? Module.FS.mkdirTree(root) : (function () {
      try { Module.FS.mkdir('/opened'); } catch (e) { /* exists */ }
      Module.FS.mkdir(root);
    })();
    writeTree(root, files);
    return root + '/' + games[0];
  }

  function openFile(title) {
    return new Promise((resolve) => {
      const dlg = $('dialog');
      $('dialog-title').textContent = title || 'Open';
      $('dialog-error').textContent = '';
      const list = $('dialog-games');
      list.textContent = '';
      const finish = (path) => { dlg.close(); dropKeys(); resolve(path || ''); };
      for (const g of bundledGames) {
        const li = document.createElement('li');
        const btn = document.createElement('button');
        btn.textContent = g;
        btn.onclick = () => finish('/' + g);
        li.appendChild(btn);
        list.appendChild(li);
      }
      $('dialog-folder').onchange = async (e) => {
        try { finish(await takeFiles(await filesFromFolder(e.target.files))); } catch (err) { $('dialog-error').textContent = String(err.message || err); }
        e.target.value = '';
      };
      $('dialog-zip').onchange = async (e) => {
        const f = e.target.files[0];
        e.target.value = '';
        if (!f) return;
        try { finish(await takeFiles(await unzip(await f.arrayBuffer()))); } catch (err) {
          $('dialog-error').textContent = f.name + ': ' + String(err.message || err) + '; nothing was opened';
        }
      };
      $('dialog-cancel').onclick = () => finish('');
      dlg.oncancel = (e) => { e.preventDefault(); finish(''); };
      dlg.showModal();
    });
  }
  api.openZipBytes = async (bytes) => takeFiles(await unzip(bytes.buffer));

  // --- Pacing ---------------------------------------------------------------
  let nextAt = 0;
  let lastYield = 0;
  let passStart = 0;
  const channel = new MessageChannel();
  const waiters = [];
  channel.port1.onmessage = () => { const w = waiters.shift(); if (w) w(); };
  function yieldNow() { return new Promise((r) => { waiters.push(r); channel.port2.postMessage(0); }); }
  async function frameSleep(ms, fast) {
    if (!gestureSeen) {
      await gesture;
      nextAt = 0;
      passStart = performance.now();
    }
    const now = performance.now();
    api.passMs.push(now - passStart);
    if (api.passMs.length > 4000) api.passMs.shift();
    syncIfChanged();
    if (fast) {
      if (now - lastYield > 12) { lastYield = now; await yieldNow(); }
    } else {
      nextAt = nextAt ? nextAt + ms : now + ms;
      // Far behind (a hidden tab, a dialog): start the pacing afresh.
      if (nextAt < now - 4 * ms) nextAt = now + ms;
      const wait = nextAt - now;
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
      else await yieldNow();
    }
    passStart = performance.now();
  }

  // --- Start ----------------------------------------------------------------
  let bundledGames = [];
  let running = false;
  let closeRequest = false;

  function showList() {
    $('list').hidden = false;
    $('player').hidden = true;
    const ul = $('games');
    ul.textContent = '';
    for (const g of bundledGames) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = '?game=' + encodeURIComponent(g);
      a.textContent = g.replace(/^games\//, '').replace(/\/[^/]*$/, '');
      li.appendChild(a);
      ul.appendChild(li);
    }
  }

  function touchButtons() {
    const names = ['Jump', 'Spare', 'Left', 'Right', 'Down', 'Up', 'Pause', 'Save'];
    const pad = $('touch');
    names.forEach((name, i) => {
      const b = document.createElement('button');
      b.textContent = name;
      b.className = 'touch-' + name.toLowerCase();
      const down = (e) => {
        e.preventDefault();
        firstGesture();
        const k = gameKeys()[i];
        if (k) { touchHeld.add(k); pressed[k] = 1; }
      };
      const up = (e) => {
        e.preventDefault();
        touchHeld.delete(gameKeys()[i]);
      };
      b.addEventListener('pointerdown', down);
      b.addEventListener('pointerup', up);
      b.addEventListener('pointercancel', up);
      b.addEventListener('pointerleave', up);
      pad.appendChild(b);
    });
  }

  function mountStore() {
    const FS = Module.FS;
    try { FS.mkdir('/home'); } catch (e) { /* exists */ }
    FS.mkdir(HOME);
    FS.mount(Module.IDBFS, {}, HOME);
    return new Promise((resolve) => {
      FS.syncfs(true, (err) => {
        if (err) console.error('leapvista: the store could not be read: ' + err);
        if (options.fresh) {
          const wipe = (dir) => {
            for (const name of FS.readdir(dir)) {
              if (name === '.' || name === '..') continue;
              const p = dir + '/' + name;
              if (FS.isDir(FS.stat(p).mode)) { wipe(p); FS.rmdir(p); } else FS.unlink(p);
            }
          };
          wipe(HOME);
        }
        // The store starts as the build's program folder does.
        try { FS.mkdir(HOME + '/system'); } catch (e) { /* exists */ }
        for (const name of FS.readdir('/program/system')) {
          if (name === '.' || name === '..') continue;
          const target = HOME + '/system/' + name;
          let exists = true;
          try { FS.stat(target); } catch (e) { exists = false; }
          if (!exists || name !== 'config.dat') FS.writeFile(target, FS.readFile('/program/system/' + name));
        }
        syncStore().then(resolve);
      });
    });
  }

  async function start() {
    const t0 = performance.now();
    const lvPage = {
      options,
      keyTable(text) {
        for (const line of text.split('\n')) {
          if (!line) continue;
          const [code, ...ks] = line.split(' ');
          const keys = ks.map(Number);
          codeToKeys.set(code, keys);
          for (const k of keys) {
            if (!keysToCodes.has(k)) keysToCodes.set(k, []);
            keysToCodes.get(k).push(code);
          }
        }
      },
      caption(text) { document.title = text; $('caption').textContent = text; },
      show() { $('player').hidden = false; },
      messages() {
        focusedAtMessages = hasFocus();
        if (focusedAtMessages) pollPads();
        const c = closeRequest;
        closeRequest = false;
        return c ? 1 : 0;
      },
      focused() { return focusedAtMessages; },
      keyDown(vk) {
        // Escape pauses and resumes where it is none of the game keys, as
        // the pad's Start does: the query for the pause key sees it.
        const k = gameKeys();
        const escape = vk === k[6] && vk !== 27 && !k.includes(27);
        const latched = pressed[vk] === 1 || padPressed[vk] === 1 || (escape && pressed[27] === 1);
        pressed[vk] = 0;
        padPressed[vk] = 0;
        if (escape) pressed[27] = 0;
        if (!focusedAtMessages) return false;
        if (touchHeld.has(vk)) return true;
        for (const c of keysToCodes.get(vk) || []) if (heldCodes.has(c)) return true;
        if (escape && heldCodes.has('Escape')) return true;
        return latched || padControls().includes(vk);
      },
      present(rgba) {
        if (!ctx2d) { ctx2d = $('view').getContext('2d'); image = ctx2d.createImageData(224, 224); }
        image.data.set(rgba);
        ctx2d.putImageData(image, 0, 0);
        if (api.firstFrameMs === null) api.firstFrameMs = performance.now();
      },
      problem(line) { status(line); },
      destroy() { running = false; },
      playWave(path) { playWave(path); },
      messageBox,
      openFile,
      frameSleep,
      settings(path, text) { settingsFile = {path, text}; },
      gameKeys(keys) { currentKeys = keys; },
      pass(frame, scene, loaded, done) {
        api.frame = frame;
        api.loaded = loaded;
        scenes.set(frame, scene);
        if (done) api.done = true;
      },
      finished(code) {
        running = false;
        api.finished = true;
        api.done = true;
        api.status = code;
        syncStore().then(() => {
          api.stored = true;
          // "Exit" and the window's close: back to the game list.
          if (!options.input) location.href = location.pathname;
        });
      },
    };
    window.Module = {
      lvPage,
      noInitialRun: true,
      print: (t) => console.log(t),
      printErr: (t) => { console.error(t); if (/^leapvista: /.test(t)) status(t.replace(/^leapvista: /, '')); },
      onRuntimeInitialized: async () => {
        await mountStore();
        const args = ['--home', HOME];
        if (options.seed !== null) args.push('--seed', options.seed);
        if (options.input) {
          const r = await fetch(options.input);
          if (!r.ok) { status(options.input + ': cannot fetch the input script'); return; }
          Module.FS.writeFile('/input.txt', new Uint8Array(await r.arrayBuffer()));
          args.push('--input', '/input.txt');
        }
        if (options.shots) args.push('--shots', '/shots', '--shot-frames', options.shots);
        // "/develop" is the developer mode's switch, as on the command line;
        // a game path is relative to the page.
        if (options.game) args.push(options.game === '/develop' ? '/develop' : options.game.replace(/^\/+/, ''));
        try {
          const g = await fetch('glyphs.bin');
          if (g.ok) Module.FS.writeFile('/program/glyphs.bin', new Uint8Array(await g.arrayBuffer()));
        } catch (e) { /* drawn without text; the program says so */ }
        api.loadMs = performance.now() - t0;
        running = true;
        Module.FS.chdir('/');
        passStart = performance.now();
        Module.callMain(args);
      },
    };
    const script = document.createElement('script');
    script.src = 'leapvista.js';
    document.body.appendChild(script);
  }

  async function main() {
    $('mute').addEventListener('change', (e) => setMute(e.target.checked));
    $('exit').addEventListener('click', () => { closeRequest = true; });
    $('fullscreen').addEventListener('click', toggleFullscreen);
    document.addEventListener('fullscreenchange', fitCanvas);
    document.addEventListener('pointerdown', firstGesture);
    touchButtons();
    try {
      bundledGames = await (await fetch('games.json')).json();
    } catch (e) {
      bundledGames = [];
    }
    if (!options.game && !options.play && !options.input) {
      showList();
      return;
    }
    $('list').hidden = true;
    $('player').hidden = false;
    fitCanvas();
    // A scripted run has no sound and needs no gesture.
    if (options.input) { gestureSeen = true; $('press').hidden = true; }
    const begin = () => start();
    if (navigator.locks && navigator.locks.request) {
      // A page being reloaded or closed may hold the lock a moment longer:
      // a few tries before the refusal.
      const attempt = (triesLeft) => navigator.locks.request('leapvista-store', {ifAvailable: true}, (lock) => {
        if (!lock) {
          if (triesLeft > 0) { setTimeout(() => attempt(triesLeft - 1), 400); return undefined; }
          $('player').hidden = true;
          status('Leapvista is already open in another tab of this browser; close that one first (both would share the same settings and saves).');
          api.refused = true;
          return undefined;
        }
        begin();
        return new Promise(() => {});  // held while the page lives
      });
      attempt(5);
    } else {
      begin();
    }
  }
  main();
})();

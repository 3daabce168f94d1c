// Start-up: the list or the player, the one-tab lock, and the program's
// calls into the page (Module.lvPage, see src/web/web_platform.cpp) wired to
// the modules that answer them.
import {$, HOME, options, status} from './options.js';
import {api, recordPass} from './contract.js';
import {firstGesture, noGestureNeeded} from './gesture.js';
import * as keys from './keys.js';
import {playWave, setMute} from './audio.js';
import {mountStore, setRunning, setSettings, syncStore} from './store.js';
import {messageBox, openFile} from './dialogs.js';
import {loadGames, showList} from './list.js';
import {keepOpened, restoreKept} from './kept.js';
import {frameSleep, passBegins} from './pacing.js';
import {touchControls} from './touch.js';
import {fitCanvas, present, toggleFullscreen, touchScreen} from './view.js';

let closeRequest = false;

async function start() {
  const t0 = performance.now();
  const lvPage = {
    options,
    keyTable: keys.keyTable,
    caption(text) { document.title = text; $('caption').textContent = text; },
    show() { $('player').hidden = false; },
    messages() {
      keys.atMessages();
      const c = closeRequest;
      closeRequest = false;
      return c ? 1 : 0;
    },
    focused: keys.focused,
    keyDown: keys.keyDown,
    present,
    problem(line) { status(line); },
    destroy() { setRunning(false); },
    playWave(path) { playWave(path); },
    messageBox,
    // A game the player opens from a zip or a folder is kept for later.
    async openFile(title) {
      const path = await openFile(title);
      if (path) keepOpened(path);
      return path;
    },
    frameSleep,
    settings: setSettings,
    gameKeys: keys.setGameKeys,
    pass: recordPass,
    finished(code) {
      setRunning(false);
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
      // "/develop" is the developer mode's switch, as on the command line; a
      // game path is relative to the page.
      if (options.game) args.push(options.game === '/develop' ? '/develop' : options.game.replace(/^\/+/, ''));
      else if (options.kept) {
        let path = null;
        try { path = await restoreKept(options.kept); } catch (e) { /* said below */ }
        if (path) args.push(path);
        else status('That game is no longer kept in this browser; open it again from its .zip or folder.');
      }
      try {
        const g = await fetch('glyphs.bin');
        if (g.ok) Module.FS.writeFile('/program/glyphs.bin', new Uint8Array(await g.arrayBuffer()));
      } catch (e) { /* drawn without text; the program says so */ }
      api.loadMs = performance.now() - t0;
      setRunning(true);
      Module.FS.chdir('/');
      passBegins();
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
  document.addEventListener('pointerdown', firstGesture);
  touchControls();
  if (touchScreen) $('press').textContent = 'Tap to start';
  await loadGames();
  if (!options.game && !options.play && !options.input && !options.kept) {
    showList();
    return;
  }
  $('list').hidden = true;
  if (options.input) noGestureNeeded();
  // The player shows once the store is this tab's: a refused tab shows none
  // of it.
  const begin = () => {
    document.body.classList.add('playing');
    $('player').hidden = false;
    fitCanvas();
    start();
  };
  if (navigator.locks && navigator.locks.request) {
    // A page being reloaded or closed may hold the lock a moment longer: a
    // few tries before the refusal.
    const attempt = (triesLeft) => navigator.locks.request('leapvista-store', {ifAvailable: true}, (lock) => {
      if (!lock) {
        if (triesLeft > 0) { setTimeout(() => attempt(triesLeft - 1), 400); return undefined; }
        status('Leapvista is already open in another tab of this browser. Close that tab, then reload this one: '
               + 'both would share the same settings and saves.');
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

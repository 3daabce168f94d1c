// SPDX-License-Identifier: MIT
// Start-up: the list or the player, the one-tab lock, and the program's
// calls into the page (Module.lvPage, see src/web/web_platform.cpp) wired to
// the modules that answer them.
import {$, HOME, options, status} from './options.js';
import {api, recordPass} from './contract.js';
import {firstGesture, noGestureNeeded} from './gesture.js';
import * as keys from './keys.js';
import {playWave, setMute} from './audio.js';
import {installSaveButtons, mountStore, setRunning, setSettings, storedFolder, syncStore, writeSettings} from './store.js';
import {holdStore, whileStoreFree} from './takeover.js';
import {askDialog, nameGameInAddress, messageBox, openFile, programProblem, showProblem, shownName, takeOpenRequest} from './dialogs.js';
import {unzip} from './zip.js';
import {gamePath} from './address.js';
import {LIMITS, fetchBounded} from './fetching.js';
import {gameDigest, installRecordButton, noteGameDigest, prepareWatch, record, recordingText} from './record.js';
import {bundledEntries, loadGames, playFromList, showList} from './list.js';
import {compileWasm, fetchBytes, loadingDone, packFor, packWritten, showLoading, untar, writePack} from './loading.js';
import {keepCard, keepOpened, restoreKept} from './kept.js';
import {frameSleep, passBegins} from './pacing.js';
import {touchControls} from './touch.js';
import {fitCanvas, framePng, present, toggleFullscreen, touchScreen} from './view.js';
import {installAbout} from './about.js';

// The pass whose view is a game's card (the site build's --shot-frames).
const CARD_FRAME = 105;
let closeRequest = false;
let firstShown = false;
let programRuns = false;
let givenAway = null;  // resolves a take-over's wait once the store holds all

// Another tab takes over: the program closes as at the window's close (its
// settings written, then the close request), and the store is synchronised.
function closeForTakeOver() {
  return new Promise((resolve) => {
    givenAway = resolve;
    if (!programRuns) { syncStore().then(resolve); return; }
    writeSettings();
    closeRequest = true;
  });
}

// A bundled game's pack into /games, once; a game that is none of theirs is
// left to whoever opens it.
const written = new Set();
async function bundledGameIn(path) {
  const p = path ? packFor(path, bundledEntries()) : null;
  if (!p || written.has(p.folder)) return;
  try {
    writePack('/', (await p.files).map(([n, b]) => ['games/' + n, b]));
    written.add(p.folder);
    packWritten(p.folder);
  } catch (e) {
    console.error('leapvista: ' + (e.message || e));
  }
}
// A game opened from a zip or a folder is kept, and the address names it,
// so a reload or a bookmark plays it again.
async function keep(path) {
  if (options.ownFolder) return;
  const id = await keepOpened(path);
  if (!id) return;
  const url = new URL(location.href);
  url.searchParams.set('kept', id);
  history.replaceState(null, '', url.href);
}

// After the first frame: the other bundled games, one by one, for the
// title's Open.
async function loadTheRest() {
  for (const g of bundledEntries()) await bundledGameIn(g.path);
  keepOffline();
}

// The service worker (sw.js) keeps the site for the next visit, offline
// too; it fetches what it keeps once the page has what it needs. A scripted
// run leaves it alone.
async function keepOffline() {
  if (options.input || !('serviceWorker' in navigator) || !window.isSecureContext) return;
  // The soundfont (6 MB) the tune is fetching first: the worker then finds
  // it in the browser's cache instead of fetching it again beside it.
  for (let waited = 0; waited < 30000 && window.lvTune && window.lvTune.loading; waited += 500) {
    await new Promise((r) => setTimeout(r, 500));
  }
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('leapvista: no offline copy: ' + (e.message || e)));
}

// Started as soon as the store is this tab's, while the list of games comes.
let fetched = null;
function fetchProgram() {
  if (!fetched) {
    fetched = {
      wasm: compileWasm('leapvista.wasm'),
      program: fetchBytes('leapvista.js'),
      glyphs: fetchBytes('glyphs.bin').catch(() => null),
      system: fetchBytes('program.tar').then(untar),
    };
    // Each is awaited later; a failure is said there.
    for (const p of Object.values(fetched)) p.catch(() => {});
  }
  return fetched;
}

async function start() {
  const t0 = performance.now();
  // Everything the first frame needs, at once: the program (compiled as it
  // arrives), its glyphs, its built-in files and the game asked for.
  showLoading();
  const {wasm, program, glyphs, system} = fetchProgram();
  if (options.game) packFor(options.game, bundledEntries());
  const filesIn = async () => {
    writePack('/program', await system);
    const g = await glyphs;
    // Without them the program draws no text, and says so.
    if (g) Module.FS.writeFile('/program/glyphs.bin', g);
    if (options.game) await bundledGameIn(options.game);
  };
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
    takeEvents: keys.takeEvents,
    keys: keys.keys,
    keysPanel: keys.keysPanel,
    present(rgba) {
      present(rgba);
      if (!firstShown) { firstShown = true; loadingDone(); setTimeout(loadTheRest, 0); }
    },
    problem: programProblem,
    // A game dropped on the title is kept as one opened.
    takeOpenRequest() {
      const path = takeOpenRequest();
      if (path) keep(path);
      return path;
    },
    gameOn: nameGameInAddress,
    destroy() { setRunning(false); },
    playWave(path) { playWave(path); },
    messageBox,
    // A game the player opens from a zip or a folder is kept for later.
    async openFile(title) {
      const path = await openFile(title);
      if (path) keep(path);
      await bundledGameIn(path);
      return path;
    },
    frameSleep,
    settings: setSettings,
    pass(frame, scene, loaded, ...rest) {
      recordPass(frame, scene, loaded, ...rest);
      // A kept game's card: its title screen at the same pass as a bundled
      // game's (the sixth), when it starts from the card or the address.
      if (frame === CARD_FRAME && scene === 1 && loaded && options.kept && !options.ownFolder) {
        framePng().then((blob) => blob && blob.arrayBuffer()).then((b) => b && keepCard(options.kept, new Uint8Array(b)))
          .catch((e) => console.error('leapvista: no card for the kept game: ' + (e.message || e)));
      }
    },
    record,
    gameDigest,
    finished(code) {
      programRuns = false;
      setRunning(false);
      api.finished = true;
      api.done = true;
      api.status = code;
      syncStore().then(() => {
        api.stored = true;
        if (givenAway) { givenAway(); return; }
        // "Exit" and the window's close: back to the game list.
        if (!options.input && !options.watch) location.href = location.pathname;
      });
    },
  };
  window.Module = {
    lvPage,
    noInitialRun: true,
    print: (t) => console.log(t),
    printErr: (t) => {
      const line = shownName(t);
      console.error(line);
      if (/^leapvista: /.test(line)) status(line.replace(/^leapvista: /, ''));
    },
    locateFile: (name) => name,
    instantiateWasm(imports, ready) {
      wasm.then((m) => WebAssembly.instantiate(m, imports).then((instance) => ready(instance, m)))
        .catch((e) => status('The player could not be loaded: ' + (e.message || e)));
      return {};
    },
    onRuntimeInitialized: async () => {
      try {
        await filesIn();
      } catch (e) {
        status('The player could not be loaded: ' + (e.message || e));
        return;
      }
      const args = ['--home', HOME];
      // home= (a zip of a program folder) and the games by address are
      // fetched before the start; a failure is the problem dialog's.
      let seed = null, game = null;
      const answers = [];
      const problems = [];
      const tryTo = async (what) => { try { return await what(); } catch (e) { problems.push(String(e.message || e)); return null; } };
      if (options.home) seed = await tryTo(async () => unzip((await fetchBounded(options.home, LIMITS.home)).buffer));
      if (options.game) game = await tryTo(() => gamePath(options.game));
      // A bundled game as an answer is its pack, as game= is.
      for (const a of options.answerOpen) {
        await bundledGameIn(a);
        answers.push((await tryTo(() => gamePath(a))) || '/opened/none/' + a);
      }
      // Another tab took over while this one loaded: the store is its.
      if (givenAway) return;
      await mountStore(seed);
      // What could not be fetched: the program then starts without it.
      for (const p of problems) {
        console.error('leapvista: ' + p);
        await showProblem(p);
      }
      if (options.watch) {
        // Its own seed and settings, checked against the game first.
        try {
          args.push(...(await prepareWatch(game)));
        } catch (e) {
          status(String(e.message || e));
          await showProblem(String(e.message || e));
          return;
        }
      } else if (options.seed !== null) args.push('--seed', options.seed);
      if (options.input && !options.watch) {
        let script;
        try {
          script = await fetchBounded(options.input, LIMITS.inputScript);
        } catch (e) {
          status(String(e.message || e));
          await showProblem(String(e.message || e));
          return;
        }
        Module.FS.writeFile('/input.txt', script);
        args.push('--input', '/input.txt');
      }
      if (options.shots) args.push('--shots', '/shots', '--shot-frames', options.shots);
      for (const a of answers) args.push('--answer-open', a);
      // "/develop" is the developer mode's switch, as on the command line; a
      // game path is relative to the page, or its address.
      let startGame = game;
      if (!game && options.kept) {
        try { startGame = await restoreKept(options.kept); } catch (e) { /* said below */ }
        if (!startGame) status('That game is no longer kept in this browser; open it again from its .zip or folder.');
      }
      if (startGame) args.push(startGame);
      // The recording names the game open at its first pass by its digest.
      if (!options.input && !options.watch) await noteGameDigest(startGame);
      api.loadMs = performance.now() - t0;
      // Another tab took over while this one loaded: it starts nothing.
      if (givenAway) return;
      setRunning(true);
      programRuns = true;
      Module.FS.chdir('/');
      passBegins();
      Module.callMain(args);
    },
  };
  const script = document.createElement('script');
  try {
    script.src = URL.createObjectURL(new Blob([await program], {type: 'text/javascript'}));
  } catch (e) {
    status('The player could not be loaded: ' + (e.message || e));
    return;
  }
  document.body.appendChild(script);
}

async function main() {
  $('mute').addEventListener('change', (e) => setMute(e.target.checked));
  // Exit asks first while a stage is in play (the title is scene 1).
  $('exit').addEventListener('click', async () => {
    const scene = api.scene(api.frame);
    if (scene !== null && scene !== 1 && !options.input &&
        !(await askDialog('Leave the game? What is not saved of the stage in play is lost.', 'Leave', 'Stay'))) return;
    closeRequest = true;
  });
  $('fullscreen').addEventListener('click', toggleFullscreen);
  // A browser that puts no element in full screen (an iPhone's) gets no
  // button that does nothing; installed, the page is standalone there.
  if (!document.fullscreenEnabled) $('fullscreen').hidden = true;
  document.addEventListener('pointerdown', firstGesture);
  touchControls();
  if (touchScreen) $('press').textContent = 'Tap to start';
  installSaveButtons($('controls'));
  installRecordButton($('controls'));
  installAbout();
  api.recording = recordingText;
  const plays = options.game || options.play || options.input || options.kept || options.watch;
  games = loadGames();
  if (!plays) {
    await games;
    // No offline copy from the list: the site (7.5 MB) would be fetched
    // while the game a visitor chooses is (the player registers the worker
    // after its first title frame).
    showList();
    // The saves' Export and Import, on the store itself: no program runs here.
    installSaveButtons($('list-saves'), (fn) => whileStoreFree(async () => {
      const folder = await storedFolder();
      try { return await fn(folder); } finally { folder.close(); }
    }), 'list-');
    // A bundled game's card plays in this very page: the page and its
    // scripts are here already.
    playFromList((path) => {
      options.game = path;
      document.documentElement.classList.add('plays');
      window.addEventListener('popstate', () => location.reload());
      play();
    });
    return;
  }
  play();
}

// The list of games, on its way from the start.
let games = null;
function play() {
  $('list').hidden = true;
  if (options.input) noGestureNeeded();
  // The player shows once the store is this tab's: a refused tab shows none
  // of it.
  const begin = async () => {
    // The program's files come while the list of games does.
    fetchProgram();
    await games;
    document.body.classList.add('playing');
    $('player').hidden = false;
    fitCanvas();
    start();
  };
  // A link of the test contract has a folder of its own: no store to lock.
  if (!options.ownFolder && navigator.locks && navigator.locks.request) holdStore(begin, closeForTakeOver);
  else begin();
}
main();

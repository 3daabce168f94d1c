// The program folder lives in IndexedDB. A file the game writes is whole
// before it is renamed into place, and one sync carries every changed file
// in one transaction: a save is whole or absent.
import {HOME, options} from './options.js';

// Syncs run one after another; each call's promise resolves once a sync
// begun after it has finished.
let chain = Promise.resolve();
let lastStamp = '';
let running = false;

// Whether the program runs: the settings are written only while it does.
export function setRunning(on) { running = on; }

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

export function syncStore() {
  chain = chain.then(() => new Promise((resolve) => {
    lastStamp = homeStamp();
    Module.FS.syncfs(false, (err) => {
      if (err) console.error('leapvista: the store was not written: ' + err);
      resolve();
    });
  }));
  return chain;
}

export function syncIfChanged() {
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
export function setSettings(path, text) { settingsFile = {path, text}; }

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

// Mounts the store at HOME and reads it; it starts as the build's program
// folder does.
export function mountStore() {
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

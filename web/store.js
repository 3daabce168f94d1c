// The program folder lives in IndexedDB, in the records emscripten's IDBFS
// reads at start (one per path: timestamp, mode, contents). A file the game
// writes is whole before it is renamed into place; a sync copies every
// changed file out of the page's file system at once and writes them all in
// one transaction, so the store holds a save whole or not at all. Nothing
// the game waits for depends on the store: a write the browser refuses
// leaves the store as it was, says so once, and the game goes on.
import {HOME, options} from './options.js';
import {showProblem} from './dialogs.js';

let running = false;
// Whether the program runs: the settings are written only while it does.
export function setRunning(on) { running = on; }

// The page's file system (emscripten 3.1.6's MEMFS) keeps a file renamed
// over in its name table: the old file would be found again once the new
// one is removed (a save cleared after it was written twice comes back).
// So a rename over a file removes that file first; the store's transaction,
// not the rename, is what makes a write durable.
export function renameRemovesTarget(FS) {
  const rename = FS.rename;
  FS.rename = function (oldPath, newPath) {
    let target = null;
    try {
      FS.lookupPath(oldPath);
      target = FS.lookupPath(newPath).node;
    } catch (e) { /* no source (the rename fails as it would) or no target */ }
    if (target && !FS.isDir(target.mode) && FS.lookupPath(oldPath).node !== target) FS.unlink(newPath);
    return rename.call(this, oldPath, newPath);
  };
}

// path -> {dir, mode, timestamp, contents}: what the store holds (as far as
// the page knows) and what the file system holds now.
let stored = new Map();
function snapshot() {
  const FS = Module.FS;
  const out = new Map();
  const walk = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const p = dir + '/' + name;
      const st = FS.stat(p);
      if (FS.isDir(st.mode)) {
        out.set(p, {dir: true, mode: st.mode, timestamp: st.mtime});
        walk(p);
      } else if (FS.isFile(st.mode)) {
        out.set(p, {dir: false, mode: st.mode, timestamp: st.mtime, contents: FS.readFile(p)});
      }
    }
  };
  try { walk(HOME); } catch (e) { /* not mounted */ }
  return out;
}
function sameEntry(a, b) {
  if (!a || !b || a.dir !== b.dir) return false;
  if (a.dir) return true;
  if (a.contents.length !== b.contents.length || a.mode !== b.mode) return false;
  for (let i = 0; i < a.contents.length; ++i) if (a.contents[i] !== b.contents[i]) return false;
  return true;
}
function changes(now) {
  const put = [], del = [];
  for (const [p, e] of now) if (!sameEntry(e, stored.get(p))) put.push(p);
  for (const p of stored.keys()) if (!now.has(p)) del.push(p);
  return {put, del};
}

// A transaction that ends in neither way within this time counts as failed
// (an abort at commit may never be told to IDBFS-style callers).
const WRITE_TIMEOUT_MS = 10000;
let db = null;
function openDb() {
  return new Promise((resolve, reject) => {
    Module.IDBFS.getDB(HOME, (err, d) => (err ? reject(err || new Error('the store cannot be opened')) : resolve(d)));
  });
}

// Writes the changed entries of `now` in one transaction; resolves true once
// it is committed, false when it failed (the store then is as it was).
function writeTransaction(now, put, del) {
  return new Promise((resolve) => {
    let settled = false;
    const finish = (ok, why) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve({ok, why});
    };
    const timer = setTimeout(() => finish(false, 'the browser did not finish the write'), WRITE_TIMEOUT_MS);
    let t;
    try {
      t = db.transaction(['FILE_DATA'], 'readwrite');
      const s = t.objectStore('FILE_DATA');
      // Folders before the files in them; files before their folders go.
      for (const p of put.sort()) {
        const e = now.get(p);
        s.put(e.dir ? {timestamp: e.timestamp, mode: e.mode} : {timestamp: e.timestamp, mode: e.mode, contents: e.contents}, p);
      }
      for (const p of del.sort().reverse()) s.delete(p);
    } catch (e) {
      try { if (t) t.abort(); } catch (e2) { /* already over */ }
      finish(false, reason(e));
      return;
    }
    t.oncomplete = () => finish(true);
    t.onabort = () => finish(false, reason(t.error));
    t.onerror = (e) => { e.preventDefault(); };
  });
}
function reason(e) {
  if (!e) return 'the browser refused the write';
  if (e.name === 'QuotaExceededError') return "the browser's storage for this page is full";
  return String(e.message || e.name || e);
}

// Syncs run one after another; each call's promise resolves once a sync
// begun after it has finished. A failed write is tried again only when the
// files change again, so a refusing store is not asked every pass.
let chain = Promise.resolve();
let refused = null;  // the snapshot whose write failed
let told = false;
export const storeState = {writes: 0, failures: 0};
export function syncStore() {
  chain = chain.then(async () => {
    if (!db) return;
    const now = snapshot();
    const {put, del} = changes(now);
    if (!put.length && !del.length) return;
    const r = await writeTransaction(now, put, del);
    if (r.ok) {
      stored = now;
      refused = null;
      ++storeState.writes;
      return;
    }
    refused = now;
    ++storeState.failures;
    console.error('leapvista: the store was not written: ' + r.why);
    if (!told) {
      told = true;
      const what = put.filter((p) => !now.get(p).dir).concat(del).map((p) => p.slice(HOME.length + 1));
      showProblem('The settings and saves (' + what.join(', ') + ') were not kept in this browser: ' + r.why +
                  '. The game goes on; Export keeps a copy of them in a file.');
    }
  });
  return chain;
}

function differsFrom(a, b) {
  if (a.size !== b.size) return true;
  for (const [p, e] of a) if (!sameEntry(e, b.get(p))) return true;
  return false;
}
export function syncIfChanged() {
  if (!db) return;
  const now = snapshot();
  if (!differsFrom(now, stored) || (refused && !differsFrom(now, refused))) return;
  syncStore();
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

function wipe(FS, dir) {
  for (const name of FS.readdir(dir)) {
    if (name === '.' || name === '..') continue;
    const p = dir + '/' + name;
    if (FS.isDir(FS.stat(p).mode)) { wipe(FS, p); FS.rmdir(p); } else FS.unlink(p);
  }
}

// The files of a program folder ([relative path, bytes]) over what is there.
export function seedHome(files) {
  const FS = Module.FS;
  for (const [rel, bytes] of files) {
    const parts = rel.split('/');
    let dir = HOME;
    for (let i = 0; i < parts.length - 1; ++i) {
      dir += '/' + parts[i];
      try { FS.mkdir(dir); } catch (e) { /* exists */ }
    }
    FS.writeFile(dir + '/' + parts[parts.length - 1], bytes);
  }
}

// Mounts the store at HOME and reads it; it starts as the build's program
// folder does. `seed` (a program folder's files) is laid over it before the
// start, as fresh as fresh=1 asks.
export async function mountStore(seed) {
  const FS = Module.FS;
  renameRemovesTarget(FS);
  try { FS.mkdir('/home'); } catch (e) { /* exists */ }
  FS.mkdir(HOME);
  FS.mount(Module.IDBFS, {}, HOME);
  try {
    db = await openDb();
    await new Promise((resolve) => {
      const timer = setTimeout(() => resolve(), WRITE_TIMEOUT_MS);
      FS.syncfs(true, (err) => {
        clearTimeout(timer);
        if (err) console.error('leapvista: the store could not be read: ' + err);
        resolve();
      });
    });
  } catch (e) {
    db = null;
    console.error('leapvista: the store could not be opened: ' + reason(e));
  }
  // What was read is what the store holds.
  stored = snapshot();
  if (options.fresh) wipe(FS, HOME);
  try { FS.mkdir(HOME + '/system'); } catch (e) { /* exists */ }
  if (seed) seedHome(seed);
  for (const name of FS.readdir('/program/system')) {
    if (name === '.' || name === '..') continue;
    const target = HOME + '/system/' + name;
    let exists = true;
    try { FS.stat(target); } catch (e) { exists = false; }
    if (!exists || name !== 'config.dat') FS.writeFile(target, FS.readFile('/program/system/' + name));
  }
  await syncStore();
}

// The program folder's files ([relative path, bytes]), for Export.
export function homeFiles() {
  const out = [];
  for (const [p, e] of snapshot()) if (!e.dir) out.push([p.slice(HOME.length + 1), e.contents]);
  return out.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
}

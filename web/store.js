// SPDX-License-Identifier: MIT
// The program folder lives in IndexedDB, in emscripten IDBFS's records (one
// per path: timestamp, mode, contents), so the stores of earlier builds of
// the page read as they were. The page reads them itself. A file the game
// writes is whole before it is renamed into place; a sync copies every
// changed file out of the page's file system at once and writes them all in
// one transaction, so the store holds a save whole or not at all. Nothing
// the game waits for depends on the store: a write the browser refuses
// leaves the store as it was, says so once, and the game goes on.
import {HOME, options, status} from './options.js';
import {askDialog, showProblem, writeTree} from './dialogs.js';
import {makeZip, unzip} from './zip.js';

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

// A transaction that ends in neither way within this time counts as failed.
const WRITE_TIMEOUT_MS = 10000;
let db = null;
function openDb() {
  return new Promise((resolve, reject) => {
    Module.IDBFS.getDB(HOME, (err, d) => (err ? reject(err || new Error('the store cannot be opened')) : resolve(d)));
  });
}

// Writes the changed entries of `now` in one transaction; resolves true once
// it is committed, false when it failed (the store then is as it was).
function writeTransaction(now, put, del, to = db) {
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
      t = to.transaction(['FILE_DATA'], 'readwrite');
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
// begun after it has finished. A failed write is tried again when the files
// change again or after a while, so a refusing store is not asked every
// pass.
let chain = Promise.resolve();
let refused = null;  // the snapshot whose write failed
let refusedAt = 0;
// A refused write is tried again after this long even when nothing changed
// (a store that was full may have room again).
const RETRY_MS = 30000;
let told = false;
let busy = 0;  // syncs begun and not yet over
export function syncStore() {
  ++busy;
  chain = chain.then(async () => {
    if (!db) return;
    const now = snapshot();
    const {put, del} = changes(now);
    if (!put.length && !del.length) return;
    const r = await writeTransaction(now, put, del);
    if (r.ok) {
      stored = now;
      refused = null;
      return;
    }
    refused = now;
    refusedAt = performance.now();
    console.error('leapvista: the store was not written: ' + r.why);
    if (!told) {
      told = true;
      const what = put.filter((p) => !now.get(p).dir).concat(del).map((p) => p.slice(HOME.length + 1));
      showProblem('The settings and saves (' + what.join(', ') + ') were not kept in this browser: ' + r.why +
                  '. The game goes on; Export keeps a copy of them in a file.');
    }
  }).catch((e) => console.error('leapvista: the store was not written: ' + reason(e))).finally(() => { --busy; });
  return chain;
}

function differsFrom(a, b) {
  if (a.size !== b.size) return true;
  for (const [p, e] of a) if (!sameEntry(e, b.get(p))) return true;
  return false;
}
export function syncIfChanged() {
  // A sync under way copies the files when it begins: the next pass looks
  // again.
  if (!db || busy) return;
  const now = snapshot();
  if (!differsFrom(now, stored)) return;
  if (refused && !differsFrom(now, refused) && performance.now() - refusedAt < RETRY_MS) return;
  if (refused) refusedAt = performance.now();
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
// As the window's close writes them (a tab that gives way to another).
export function writeSettings() { writeSettingsNow(); }
window.addEventListener('pagehide', writeSettingsNow);
document.addEventListener('visibilitychange', () => { if (document.hidden) writeSettingsNow(); });

// The files of a program folder ([relative path, bytes]) over what is there.
export function seedHome(files) { writeTree(HOME, files); }

// The build's own files of the program folder (system/...): the menu sound
// always, the default settings only where asked (a folder that has none).
function builtInFiles(FS, withSettings) {
  try { FS.mkdir(HOME + '/system'); } catch (e) { /* exists */ }
  for (const name of FS.readdir('/program/system')) {
    if (name === '.' || name === '..') continue;
    const target = HOME + '/system/' + name;
    let exists = true;
    try { FS.stat(target); } catch (e) { exists = false; }
    if (name !== 'config.dat' || (withSettings && !exists)) FS.writeFile(target, FS.readFile('/program/system/' + name));
  }
}

// Mounts the program folder at HOME. A plain visit's folder is the store,
// read here; it starts as the build's program folder does. A link of the
// test contract gets a folder of its own instead: `seed` (a program
// folder's files, home=) is then exactly that folder, as --home gives the
// headless player, else it starts from the build's defaults.
export async function mountStore(seed) {
  const FS = Module.FS;
  renameRemovesTarget(FS);
  try { FS.mkdir('/home'); } catch (e) { /* exists */ }
  FS.mkdir(HOME);
  if (options.ownFolder) {
    db = null;
    stored = new Map();
    if (seed) seedHome(seed);
    builtInFiles(FS, !seed);
    return;
  }
  // The game's fsync asks the mount to write itself out and waits for the
  // answer, which a refused IndexedDB transaction never gives: it is
  // answered at once, and the page's own sync carries the write after the
  // pass.
  const IDBFS = Module.IDBFS;
  const load = IDBFS.syncfs;
  IDBFS.syncfs = (mount, populate, callback) => (populate ? load(mount, populate, callback) : callback(null));
  FS.mount(Module.IDBFS, {}, HOME);
  // Read here rather than by emscripten's sync, whose read error reaches
  // its caller as no error at all: the page would then write the defaults
  // over settings it could not read.
  let unreadable = null;
  try {
    db = await openDb();
    putIntoFiles(FS, await readStore());
  } catch (e) {
    unreadable = reason(e);
    console.error('leapvista: the store could not be read: ' + unreadable);
    // Nothing is written over what could not be read.
    db = null;
  }
  // What was read is what the store holds.
  stored = snapshot();
  builtInFiles(FS, true);
  await syncStore();
  if (unreadable) {
    showProblem('The settings and saves kept in this browser could not be read: ' + unreadable +
                '. This session starts from the defaults and keeps nothing in the browser; what was kept before stays as it was. ' +
                'Export keeps a copy of this session\'s saves in a file.');
  }
}

// Every record of the store: [path, {timestamp, mode, contents}], in one
// read that either finishes or fails.
function readStore(from = db) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the browser did not finish the read')), WRITE_TIMEOUT_MS);
    let t, keys, values;
    try {
      t = from.transaction(['FILE_DATA'], 'readonly');
      const s = t.objectStore('FILE_DATA');
      keys = s.getAllKeys();
      values = s.getAll();
    } catch (e) {
      clearTimeout(timer);
      reject(e);
      return;
    }
    t.oncomplete = () => {
      clearTimeout(timer);
      resolve(keys.result.map((k, i) => [k, values.result[i]]));
    };
    t.onabort = () => {
      clearTimeout(timer);
      reject(t.error || new Error('the browser refused the read'));
    };
    t.onerror = (e) => { e.preventDefault(); };
  });
}
function putIntoFiles(FS, records) {
  records.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  for (const [p, e] of records) {
    if (typeof p !== 'string' || !p.startsWith(HOME + '/') || !e) continue;
    if (FS.isDir(e.mode)) {
      FS.mkdirTree(p);
    } else if (FS.isFile(e.mode) && e.contents) {
      FS.mkdirTree(p.slice(0, p.lastIndexOf('/')));
      FS.writeFile(p, e.contents instanceof Uint8Array ? e.contents : new Uint8Array(e.contents));
    } else continue;
    if (e.timestamp) FS.utime(p, e.timestamp, e.timestamp);
  }
}

// The program folder's files ([relative path, bytes]), for Export.
export function homeFiles() {
  const out = [];
  for (const [p, e] of snapshot()) if (!e.dir) out.push([p.slice(HOME.length + 1), e.contents]);
  return out.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
}

// --- Saves a player can keep: Export and Import -----------------------------
// The program folder as the desktop keeps it: system/config.dat and the
// saves (TITLE.sav) beside it, byte for byte.
const SETTINGS = 'system/config.dat';
const SETTINGS_LIMIT = 64 * 1024;
const isSave = (name) => /\.sav$/i.test(name) && !name.includes('/') && !name.startsWith('.');
export function saveFiles() {
  return homeFiles().filter(([n]) => n === SETTINGS || isSave(n));
}

export function exportSaves(files = saveFiles()) {
  const blob = makeZip(files);
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = 'leapvista-saves.zip';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

// Why these bytes are not a save of the title its name gives, or null.
export function saveProblem(name, bytes) {
  const title = name.slice(0, -4);
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 4 || dv.getUint16(0, true) !== 8) return 'it does not begin with a title';
  const n = dv.getUint16(2, true);
  if (bytes.length < 16 + n) return 'it is cut short (' + bytes.length + ' bytes; its title asks for ' + (16 + n) + ')';
  for (const at of [4 + n, 8 + n, 12 + n]) if (dv.getUint16(at, true) !== 2) return 'its numbers are damaged';
  const inside = new TextDecoder('shift_jis').decode(bytes.subarray(4, 4 + n));
  if (inside !== title) return 'it holds the save of "' + inside + '"';
  return null;
}

// The settings and saves among the chosen files ([path, bytes]): a zip of
// a program folder (its files at the top, or in one folder), or the files
// of one (config.dat, TITLE.sav). Anything else there is not ours to take.
function importable(files) {
  let paths = files.map(([p]) => p.replace(/\\/g, '/').split('/').filter((x) => x));
  const top = paths.length && paths.every((p) => p.length > 1 && p[0] === paths[0][0]) ? paths[0][0] : null;
  if (top !== null) paths = paths.map((p) => p.slice(1));
  const out = new Map();
  paths.forEach((parts, i) => {
    const rel = parts.join('/');
    const lower = rel.toLowerCase();
    if (lower === SETTINGS || lower === 'config.dat') out.set(SETTINGS, files[i][1]);
    else if (isSave(rel)) out.set(rel, files[i][1]);
  });
  return out;
}

// The program folder Export reads and Import writes: the running program's.
const liveFolder = {
  saves: saveFiles,
  read(name) {
    try { return Module.FS.readFile(HOME + '/' + name); } catch (e) { return null; }
  },
  async write(take) {
    const FS = Module.FS;
    for (const [name, bytes] of take) {
      const target = HOME + '/' + name;
      FS.writeFile(target + '.tmp', bytes);
      FS.rename(target + '.tmp', target);
    }
    // The imported settings apply from the next start: the program's record
    // of the old ones is not written over them.
    if (take.has(SETTINGS)) settingsFile = null;
    await syncStore();
  },
};

// The program folder as the store holds it, where no program runs (the
// list): read at once, and written in one transaction of the store's own
// records, which the next start reads as the program's own.
export async function storedFolder() {
  const d = await new Promise((resolve, reject) => {
    // As the program's mount opens it, so that either may make it.
    const req = indexedDB.open(HOME, 21);
    req.onupgradeneeded = () => {
      const t = req.transaction;
      const s = req.result.objectStoreNames.contains('FILE_DATA') ? t.objectStore('FILE_DATA') : req.result.createObjectStore('FILE_DATA');
      if (!s.indexNames.contains('timestamp')) s.createIndex('timestamp', 'timestamp', {unique: false});
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error || new Error('the store cannot be opened'));
    req.onblocked = () => reject(new Error('the store is busy'));
  });
  let records;
  try { records = await readStore(d); } catch (e) { d.close(); throw new Error('the store could not be read: ' + reason(e)); }
  const files = new Map();
  for (const [p, e] of records) {
    if (typeof p === 'string' && p.startsWith(HOME + '/') && e && e.contents && (e.mode & 0o170000) === 0o100000) {
      files.set(p.slice(HOME.length + 1), e.contents instanceof Uint8Array ? e.contents : new Uint8Array(e.contents));
    }
  }
  return {
    saves: () => [...files].filter(([n]) => n === SETTINGS || isSave(n)).sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)),
    read: (name) => files.get(name) || null,
    async write(take) {
      const now = new Map();
      const when = new Date();
      if (take.has(SETTINGS) && !records.some(([p]) => p === HOME + '/system')) now.set(HOME + '/system', {dir: true, mode: 0o40777, timestamp: when});
      for (const [name, bytes] of take) now.set(HOME + '/' + name, {dir: false, mode: 0o100666, timestamp: when, contents: bytes});
      const {ok, why} = await writeTransaction(now, [...now.keys()], [], d);
      if (!ok) throw new Error('the store refused the import (' + why + '); nothing was imported');
    },
    close: () => d.close(),
  };
}

// Takes the chosen files; refuses the whole import, changing nothing, when
// one of them is damaged; asks before replacing a save that exists.
export async function importSaves(chosen, ask, folder = liveFolder) {
  let files = chosen;
  if (chosen.length === 1 && /\.zip$/i.test(chosen[0][0])) {
    try { files = await unzip(chosen[0][1].buffer.slice(chosen[0][1].byteOffset, chosen[0][1].byteOffset + chosen[0][1].byteLength)); } catch (e) {
      throw new Error(chosen[0][0] + ': ' + String(e.message || e) + '; nothing was imported');
    }
  }
  const take = importable(files);
  if (!take.size) throw new Error('no settings (system/config.dat) or saves (TITLE.sav) among the chosen files; nothing was imported');
  for (const [name, bytes] of take) {
    const why = name === SETTINGS ? (bytes.length > SETTINGS_LIMIT ? 'it is larger than ' + SETTINGS_LIMIT + ' bytes' : null)
                                  : saveProblem(name, bytes);
    if (why) throw new Error(name + ': not a save this player can read (' + why + '); nothing was imported');
  }
  const replaced = [];
  for (const [name, bytes] of take) {
    if (!isSave(name)) continue;
    const old = folder.read(name);
    if (old && (old.length !== bytes.length || old.some((b, i) => b !== bytes[i]))) replaced.push(name);
  }
  if (replaced.length && !(await ask(replaced))) return [];
  await folder.write(take);
  return [...take.keys()];
}

// The page's Export and Import buttons (data-action), beside the player's
// other controls, or on the list (`use` then runs each on the store itself;
// its buttons and chooser have names of their own).
const inPlayer = (fn) => (window.Module && Module.FS ? fn(liveFolder) : undefined);
export function installSaveButtons(container, use = inPlayer, prefix = '') {
  const button = (action, text) => {
    let b = container.querySelector(`[data-action="${prefix + action}"]`);
    if (!b) {
      b = document.createElement('button');
      b.dataset.action = prefix + action;
      b.textContent = text;
      container.appendChild(b);
    }
    return b;
  };
  const run = async (fn) => {
    try {
      await use(fn);
    } catch (e) {
      showProblem(String(e.message || e));
    }
  };
  button('export', 'Export saves').addEventListener('click', () => run((folder) => {
    const files = folder.saves();
    if (files.length) exportSaves(files);
    else status('No settings or saves are kept in this browser yet: nothing to export.');
  }));
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  input.accept = '.zip,.sav,.dat,application/zip';
  input.hidden = true;
  input.dataset[prefix ? 'listImport' : 'import'] = 'files';
  container.appendChild(input);
  button('import', 'Import saves').addEventListener('click', () => input.click());
  input.addEventListener('change', async () => {
    const chosen = [];
    for (const f of input.files) chosen.push([f.webkitRelativePath || f.name, new Uint8Array(await f.arrayBuffer())]);
    input.value = '';
    if (!chosen.length) return;
    await run(async (folder) => {
      const names = await importSaves(chosen, (replaced) => askDialog(
        'This browser holds ' + (replaced.length === 1 ? 'a save' : 'saves') + ' of ' + replaced.map((n) => n.slice(0, -4)).join(', ') +
        ' already. Replace ' + (replaced.length === 1 ? 'it' : 'them') + ' with the imported one' + (replaced.length === 1 ? '' : 's') + '?',
        'Replace', 'Keep'), folder);
      if (names.length) status('Imported ' + names.join(', ') + (names.includes(SETTINGS) ? ' (the settings apply from the next start)' : '') + '.');
      else status('Nothing was imported.');
    });
  });
}

// SPDX-License-Identifier: MIT
// A small in-memory stand-in for the page's file system (Module.FS), with
// the calls the page's modules make.
export function memFS() {
  const files = new Map();
  const dirs = new Set(['/']);
  const fail = (p) => { throw Object.assign(new Error('no such file: ' + p), {errno: 44}); };
  const parent = (p) => p.slice(0, p.lastIndexOf('/')) || '/';
  const FS = {
    files,
    readFile(p) { if (!files.has(p)) fail(p); return files.get(p); },
    writeFile(p, data) {
      if (!dirs.has(parent(p))) fail(parent(p));
      files.set(p, typeof data === 'string' ? new TextEncoder().encode(data) : new Uint8Array(data));
    },
    rename(a, b) { if (!files.has(a)) fail(a); files.set(b, files.get(a)); files.delete(a); },
    unlink(p) { if (!files.delete(p)) fail(p); },
    mkdir(p) { if (dirs.has(p) || files.has(p)) throw new Error('exists'); dirs.add(p); },
    mkdirTree(p) { let at = ''; for (const part of p.split('/').filter((x) => x)) { at += '/' + part; dirs.add(at); } },
    readdir(p) {
      if (!dirs.has(p)) fail(p);
      const pre = p === '/' ? '/' : p + '/';
      const names = new Set();
      for (const x of [...files.keys(), ...dirs]) if (x.startsWith(pre) && x !== p) names.add(x.slice(pre.length).split('/')[0]);
      return ['.', '..', ...names];
    },
    stat(p) { if (dirs.has(p)) return {mode: 0o40000, mtime: 0}; if (files.has(p)) return {mode: 0o100000, mtime: 0}; return fail(p); },
    isDir: (m) => (m & 0o170000) === 0o40000,
    isFile: (m) => (m & 0o170000) === 0o100000,
    lookupPath(p) { FS.stat(p); return {node: {path: p}}; },
  };
  return FS;
}

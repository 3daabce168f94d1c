// SPDX-License-Identifier: MIT
// window.leapvista: what the browser tests read (docs/web.md's contract).
const scenes = new Map();
const heroes = new Map();

export const api = {
  frame: -1,
  done: false,
  finished: false,
  status: null,
  loadMs: null,
  firstFrameMs: null,
  passMs: [],
  scene(n) { return scenes.has(n) ? scenes.get(n) : null; },
  // The hero's place [PlayerX, PlayerY] after the pass of FrameCount n.
  hero(n) { return heroes.has(n) ? heroes.get(n) : null; },
  // The session's recording so far (what Record saves).
  recording: () => '',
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
  // The same view as bytes, for a test that compares it in the page.
  shotBytes(n) {
    try { return Module.FS.readFile('/shots/' + String(n).padStart(6, '0') + '.rgb'); } catch (e) { return null; }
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

// One pass of the program, as the test contract reports it.
export function recordPass(frame, scene, loaded, done, x, y) {
  api.frame = frame;
  api.loaded = loaded;
  scenes.set(frame, scene);
  heroes.set(frame, [x, y]);
  if (done) api.done = true;
}

export function recordFirstFrame() {
  if (api.firstFrameMs === null) api.firstFrameMs = performance.now();
}

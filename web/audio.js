// SPDX-License-Identifier: MIT
// The game's waves through Web Audio, the master gain (the mute switch) and
// the audio clock the tune's device asks for.
import {$} from './options.js';
import {api} from './contract.js';
import {gestureSeen, onGesture} from './gesture.js';

let audio = null;
let master = null;
let playing = null;
const waveCache = new Map();

export function ensureAudio() {
  if (audio) return audio;
  const Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return null;
  audio = new Ctx();
  master = audio.createGain();
  master.gain.value = api.mute ? 0 : 1;
  master.connect(audio.destination);
  if (window.lvTune) window.lvTune.attach(audio, master);
  if (metering) meter();
  return audio;
}

// The loudest sample heard (window.leapvista.audioPeak), for the sound
// test: measured only when it asks (window.lvMeter set before the page
// starts), or from when something reads or resets it.
let metering = !!window.lvMeter;
let peak = 0;
function meter() {
  const tap = audio.createAnalyser();
  tap.fftSize = 2048;
  master.connect(tap);
  const buf = new Float32Array(tap.fftSize);
  setInterval(() => {
    tap.getFloatTimeDomainData(buf);
    for (const v of buf) peak = Math.max(peak, Math.abs(v));
  }, 20);
}
Object.defineProperty(api, 'audioPeak', {
  enumerable: true,
  get() { if (!metering) { metering = true; if (audio) meter(); } return peak; },
  set(v) { if (!metering) { metering = true; if (audio) meter(); } peak = v; },
});

export function setMute(on) {
  api.mute = on;
  $('mute').checked = on;
  if (master) master.gain.value = on ? 0 : 1;
  if (window.lvTune) window.lvTune.mute(on);
}

// The tune's device asks for the audio clock when the game opens a tune.
window.lvTuneContext = ensureAudio;

export async function playWave(path) {
  const ctx = ensureAudio();
  if (!ctx || !gestureSeen()) return;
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

// The sound starts with the first gesture.
onGesture(() => {
  const ctx = ensureAudio();
  if (ctx && ctx.state === 'suspended') ctx.resume();
});

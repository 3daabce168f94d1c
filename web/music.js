// SPDX-License-Identifier: MIT
// The tune's way out of the page: the player's sequencer (stamped_tune.cpp)
// sends time-stamped events; the worklet of music-worklet.js plays them
// into FluidSynth (js-synthesizer's WebAssembly build) with the General
// MIDI soundfont served beside the page, each at its audio frame.
'use strict';

(function () {
  let ctx = null;
  let node = null;
  let out = null;      // the tune's own gain: the mute switch
  let tap = null;
  let pending = [];    // events sent before the worklet was there
  let failed = false;
  let asked = 0;       // when the player last read the clock

  // The loudest sample of the tune heard after the mute, for the sound
  // test: measured only when it asks (window.lvMeter set before the page
  // starts), or from when something reads or resets tune.peak.
  let metering = !!window.lvMeter;
  let peak = 0;
  const tune = {
    get peak() { metering = true; return peak; },
    set peak(v) { metering = true; peak = v; },
    ready: false,      // the synthesizer has its soundfont
    loading: false,    // the synthesizer and its soundfont are on their way
    problem: null,
    muted: false,

    // Called by the page once it has its AudioContext; `destination` is
    // the page's master gain.
    attach(audioContext, destination) {
      if (ctx) return;
      ctx = audioContext;
      out = ctx.createGain();
      out.gain.value = tune.muted ? 0 : 1;
      out.connect(destination);
      tap = ctx.createAnalyser();
      tap.fftSize = 2048;
      out.connect(tap);
      const buf = new Float32Array(tap.fftSize);
      setInterval(() => {
        if (metering) {
          tap.getFloatTimeDomainData(buf);
          for (const v of buf) peak = Math.max(peak, Math.abs(v));
        }
        // The game waits (a message box, a dialog, a slow pass): the
        // player's sequencer is moved on from here, so the tune plays on.
        if (asked && performance.now() - asked > 40 && window.Module && window.Module._lv_web_tune_pump) {
          window.Module._lv_web_tune_pump();
        }
      }, 20);
      // The synthesizer and its soundfont (6 MB) come after the frame being
      // drawn: the title shows first.
      tune.loading = true;
      setTimeout(() => load().catch((e) => {
        failed = true;
        pending = [];
        tune.problem = 'the tune is silent: ' + (e && e.message ? e.message : e);
        console.error('leapvista: ' + tune.problem);
      }).finally(() => { tune.loading = false; }), 0);
    },

    mute(on) {
      tune.muted = on;
      if (out) out.gain.value = on ? 0 : 1;
    },

    // The player's questions: the audio clock's rate (0: no tune can sound
    // here), the frame it stands at, and the events to play.
    rate() {
      if (!ctx && window.lvTuneContext) window.lvTuneContext();
      if (!ctx || failed || !ctx.audioWorklet || typeof AudioWorkletNode === 'undefined') return 0;
      return ctx.sampleRate;
    },
    now() {
      asked = performance.now();
      return ctx ? ctx.currentTime * ctx.sampleRate : 0;
    },
    record: null,      // an array to keep a copy of every event sent in, for the tests
    send(events) {
      if (tune.record) for (const v of events) tune.record.push(v);
      if (failed) return;
      const copy = Float64Array.from(events);
      if (node) node.port.postMessage(copy, [copy.buffer]);
      else pending.push(copy);
    },
  };

  async function load() {
    // Bounded as every fetch of the page is (fetching.js).
    const {LIMITS, fetchBounded} = await import('./fetching.js');
    const sf = fetchBounded('TimGM6mb.sf2', LIMITS.soundfont).then((b) => b.buffer);
    await ctx.audioWorklet.addModule('libfluidsynth-2.3.0.js');
    await ctx.audioWorklet.addModule('js-synthesizer.worklet.min.js');
    await ctx.audioWorklet.addModule('music-worklet.js');
    node = new AudioWorkletNode(ctx, 'leapvista-tune', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
    node.connect(out);
    node.port.onmessage = (e) => {
      const m = e.data;
      if (m.ready) tune.ready = true;
      if (m.problem) { tune.problem = m.problem; console.error('leapvista: the tune is silent: ' + m.problem); }
      if (m.answer && answers.has(m.answer)) { answers.get(m.answer)(m.value); answers.delete(m.answer); }
    };
    for (const batch of pending) node.port.postMessage(batch, [batch.buffer]);
    pending = [];
    const bytes = await sf;
    node.port.postMessage({soundfont: bytes}, [bytes]);
  }

  // Questions to the worklet, for the page's tests: 'stats' (how the
  // events were played) and 'resetStats'.
  let questions = 0;
  const answers = new Map();
  function ask(what) {
    if (!node) return Promise.resolve(null);
    return new Promise((resolve) => {
      const id = ++questions;
      answers.set(id, resolve);
      node.port.postMessage({ask: what, id});
    });
  }
  tune.stats = () => ask('stats');
  tune.resetStats = () => ask('resetStats');

  window.lvTune = tune;
})();

// SPDX-License-Identifier: MIT
// The synthesizer's side of the tune, on the audio thread: the events the
// player's sequencer sent (audio frame, status, data1, data2) are played
// into FluidSynth at their frame, the render split where an event falls.
// Loaded after libfluidsynth and js-synthesizer's worklet script.
'use strict';

const ALL_NOTES_OFF = 1;
const RESET = 2;

class LeapvistaTune extends AudioWorkletProcessor {
  constructor() {
    super();
    this.synth = null;
    // The queue: four numbers an event, in frame order from `head` on.
    this.queue = new Float64Array(4096);
    this.head = 0;
    this.tail = 0;
    this.resetStats();
    this.port.onmessage = (e) => this.receive(e.data);
    const JSSynth = typeof AudioWorkletGlobalScope !== "undefined" && AudioWorkletGlobalScope.JSSynth;
    if (!JSSynth) {
      this.port.postMessage({problem: 'js-synthesizer did not load in the audio worklet'});
      return;
    }
    JSSynth.Synthesizer.waitForWasmInitialized().then(() => {
      const s = new JSSynth.Synthesizer();
      // As the desktop sets FluidSynth: its own default gain, 256 voices,
      // no chorus.
      s.init(sampleRate, {initialGain: 0.2, polyphony: 256, chorusActive: false});
      this.synth = s;
      if (this.soundfont) this.load();
    });
  }

  // What the page's tests read: how the events were played.
  resetStats() {
    // onsets: the frames of the first note-ons, as played.
    // leastLeadFrames: how early the earliest-due event of a batch came.
    this.stats = {notes: 0, late: 0, worstLateFrames: 0, dropped: 0, onsets: [], leastLeadFrames: null};
  }

  receive(m) {
    if (m instanceof Float64Array) { this.enqueue(m); return; }
    if (m.soundfont) { this.soundfont = m.soundfont; if (this.synth) this.load(); }
    if (m.ask === 'stats') this.port.postMessage({answer: m.id, value: this.stats});
    if (m.ask === 'resetStats') { this.resetStats(); this.port.postMessage({answer: m.id, value: true}); }
  }

  load() {
    const bytes = this.soundfont;
    this.soundfont = null;
    // The sound font's presets are taken by every channel, the programs
    // already set included.
    this.synth.loadSFont(bytes).then(
      () => this.port.postMessage({ready: true}),
      (e) => this.port.postMessage({problem: 'the soundfont could not be read: ' + (e && e.message ? e.message : e)}));
  }

  enqueue(events) {
    let n = this.tail - this.head;
    if (this.tail + events.length > this.queue.length) {
      const grown = new Float64Array(Math.max(this.queue.length, 2 * (n + events.length)));
      grown.set(this.queue.subarray(this.head, this.tail));
      this.queue = grown;
      this.head = 0;
      this.tail = n;
    }
    const firstNew = this.tail;
    if (events.length) {
      const lead = events[0] - currentFrame;
      if (this.stats.leastLeadFrames === null || lead < this.stats.leastLeadFrames) this.stats.leastLeadFrames = lead;
    }
    this.queue.set(events, this.tail);
    this.tail += events.length;
    // A batch from a newer tune may start before an older one's last
    // event: keep frame order, equal frames in arrival order.
    if (firstNew > this.head && events.length && events[0] < this.queue[firstNew - 4]) {
      const list = [];
      for (let i = this.head; i < this.tail; i += 4) list.push(Array.from(this.queue.subarray(i, i + 4)).concat(i));
      list.sort((a, b) => a[0] - b[0] || a[4] - b[4]);
      n = this.head;
      for (const ev of list) { this.queue.set(ev.slice(0, 4), n); n += 4; }
    }
  }

  apply(at, status, d1, d2, now) {
    const s = this.synth;
    if (at < now) {
      this.stats.late++;
      this.stats.worstLateFrames = Math.max(this.stats.worstLateFrames, now - at);
    }
    if (status === ALL_NOTES_OFF) { s.midiAllNotesOff(); return; }
    if (status === RESET) { s.midiAllSoundsOff(); s.midiSystemReset(); return; }
    const ch = status & 0x0F;
    switch (status & 0xF0) {
      case 0x80: s.midiNoteOff(ch, d1); break;
      case 0x90:
        // A note more than 0.2 s behind its frame (the page was held up
        // well past the lead) is left out rather than played out of time.
        if (d2 > 0 && now - at > sampleRate / 5) { this.stats.dropped++; break; }
        if (d2 > 0 && this.stats.onsets.length < 1000) this.stats.onsets.push(now);
        if (d2 > 0) this.stats.notes++;
        s.midiNoteOn(ch, d1, d2);
        break;
      case 0xA0: s.midiKeyPressure(ch, d1, d2); break;
      case 0xB0: s.midiControl(ch, d1, d2); break;
      case 0xC0: s.midiProgramChange(ch, d1); break;
      case 0xD0: s.midiChannelPressure(ch, d1); break;
      case 0xE0: s.midiPitchBend(ch, d1 | (d2 << 7)); break;
      default: break;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    const frames = left.length;
    if (!this.synth) return true;
    const q = this.queue;
    let done = 0;
    while (done < frames) {
      const now = currentFrame + done;
      while (this.head < this.tail && q[this.head] <= now) {
        this.apply(q[this.head], q[this.head + 1], q[this.head + 2], q[this.head + 3], now);
        this.head += 4;
      }
      let until = frames;
      if (this.head < this.tail) until = Math.min(frames, Math.max(done + 1, Math.ceil(q[this.head] - currentFrame)));
      this.synth.render([left.subarray(done, until), right.subarray(done, until)]);
      done = until;
    }
    if (this.head === this.tail) { this.head = 0; this.tail = 0; }
    return true;
  }
}

registerProcessor('leapvista-tune', LeapvistaTune);

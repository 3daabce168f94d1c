// SPDX-License-Identifier: MIT
#pragma once
// Small standard MIDI files built in code, for the reader's and the
// sequencer's tests and benchmarks.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lvtest {

inline std::string Vlq(uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

// One track's body; each call appends one event after `delta` ticks.
struct Track {
  std::string bytes;
  Track& Event(uint32_t delta, std::initializer_list<int> data) {
    bytes += Vlq(delta);
    for (int b : data) bytes += static_cast<char>(b);
    return *this;
  }
  Track& Tempo(uint32_t delta, uint32_t usPerQuarter) {
    return Event(delta, {0xFF, 0x51, 0x03, static_cast<int>(usPerQuarter >> 16), static_cast<int>((usPerQuarter >> 8) & 0xFF),
                         static_cast<int>(usPerQuarter & 0xFF)});
  }
  Track& NoteOn(uint32_t delta, int ch, int key, int vel = 100) { return Event(delta, {0x90 | ch, key, vel}); }
  Track& NoteOff(uint32_t delta, int ch, int key) { return Event(delta, {0x80 | ch, key, 0}); }
  Track& End(uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

inline std::string Be(uint32_t v, int n) {
  std::string out;
  for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A whole file: header plus one MTrk chunk per track.
inline std::string Smf(int format, uint16_t division, const std::vector<Track>& tracks) {
  std::string out = "MThd" + Be(6, 4) + Be(static_cast<uint32_t>(format), 2) +
                    Be(static_cast<uint32_t>(tracks.size()), 2) + Be(division, 2);
  for (const Track& t : tracks) {
    out += "MTrk";
    out += Be(static_cast<uint32_t>(t.bytes.size()), 4);
    out += t.bytes;
  }
  return out;
}

}  // namespace lvtest

// SPDX-License-Identifier: MIT
#include "media/music/midi.h"

#include <algorithm>

namespace lv {

namespace {

// Beyond this many ticks a song would last for years; a track that gets
// there is damaged, and stopping keeps the unit sums inside 64 bits.
constexpr int64_t kMaxTick = int64_t{1} << 36;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 bpm)

uint32_t Be32(std::string_view b, size_t at) {
  return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 3])};
}
uint16_t Be16(std::string_view b, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}
uint32_t Le32(std::string_view b, size_t at) {
  return uint32_t{static_cast<uint8_t>(b[at])} | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 8) |
         (uint32_t{static_cast<uint8_t>(b[at + 2])} << 16) | (uint32_t{static_cast<uint8_t>(b[at + 3])} << 24);
}

struct Tempo {
  int64_t tick;
  uint32_t order;
  uint32_t usPerQuarter;
};

struct RawEvent {
  int64_t tick;
  MidiEvent event;
};

// One track chunk's bytes, read event by event.
class TrackReader {
 public:
  TrackReader(std::string_view data, uint32_t& order) : d_(data), order_(order) {}

  // Reads the whole track; returns the tick where it ends (its End of Track
  // or, without one, its last complete event).
  int64_t Read(std::vector<RawEvent>& events, std::vector<Tempo>& tempos, std::string& damage) {
    int64_t tick = 0;
    uint8_t running = 0;
    while (pos_ < d_.size()) {
      uint32_t delta;
      if (!Vlq(delta)) return Damaged(damage, "cut inside a delta time", tick);
      int64_t t = tick + delta;
      if (t > kMaxTick) return Damaged(damage, "track runs too long", tick);
      if (pos_ >= d_.size()) return Damaged(damage, "cut after a delta time", tick);
      uint8_t b = Byte(pos_);
      if (b == 0xFF) {
        if (pos_ + 2 > d_.size()) return Damaged(damage, "cut inside a meta event", tick);
        uint8_t type = Byte(pos_ + 1);
        pos_ += 2;
        uint32_t len;
        if (!Vlq(len) || len > d_.size() - pos_) return Damaged(damage, "cut inside a meta event", tick);
        if (type == 0x2F) return t;
        if (type == 0x51 && len == 3) {
          uint32_t us = (uint32_t{Byte(pos_)} << 16) | (uint32_t{Byte(pos_ + 1)} << 8) | Byte(pos_ + 2);
          // A tempo of zero would stop time; such an event is ignored.
          if (us != 0) tempos.push_back({t, order_++, us});
        }
        pos_ += len;
      } else if (b == 0xF0 || b == 0xF7) {
        ++pos_;
        uint32_t len;
        if (!Vlq(len) || len > d_.size() - pos_) return Damaged(damage, "cut inside a system exclusive event", tick);
        pos_ += len;
        // Running status is kept across SysEx: files in the wild rely on it.
      } else if (b >= 0xF1) {
        return Damaged(damage, "unexpected system message in a track", tick);
      } else {
        uint8_t status;
        if (b & 0x80) {
          status = b;
          running = b;
          ++pos_;
        } else if (running != 0) {
          status = running;
        } else {
          return Damaged(damage, "data byte without a status", tick);
        }
        int n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (pos_ + n > d_.size()) return Damaged(damage, "cut inside a channel message", tick);
        uint8_t d1 = Byte(pos_), d2 = n == 2 ? Byte(pos_ + 1) : 0;
        if ((d1 | d2) & 0x80) return Damaged(damage, "status byte where a data byte belongs", tick);
        pos_ += n;
        MidiEvent e;
        e.status = status;
        e.data1 = d1;
        e.data2 = d2;
        e.order = order_++;
        events.push_back({t, e});
      }
      tick = t;
    }
    damage = "track ends without an End of Track event";
    return tick;
  }

 private:
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(d_[at]); }

  bool Vlq(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= d_.size()) return false;
      uint8_t b = Byte(pos_++);
      out = (out << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;  // longer than four bytes: not a valid quantity
  }

  static int64_t Damaged(std::string& damage, const char* why, int64_t tick) {
    damage = why;
    return tick;
  }

  std::string_view d_;
  size_t pos_ = 0;
  uint32_t& order_;
};

// Maps ticks to units through the tempo changes (sorted by tick).
class TempoMap {
 public:
  TempoMap(std::vector<Tempo> tempos, bool smpte, int64_t unitsPerTickSmpte)
      : tempos_(std::move(tempos)), smpte_(smpte), smpteUnits_(unitsPerTickSmpte) {
    // Units at each tempo change, so any tick converts by one lookup.
    int64_t units = 0, tick = 0;
    uint32_t us = kDefaultTempo;
    for (const Tempo& t : tempos_) {
      units += (t.tick - tick) * us;
      tick = t.tick;
      us = t.usPerQuarter;
      starts_.push_back(units);
    }
  }

  int64_t Units(int64_t tick) const {
    if (smpte_) return tick * smpteUnits_;
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                               [](int64_t t, const Tempo& x) { return t < x.tick; });
    if (it == tempos_.begin()) return tick * kDefaultTempo;
    size_t i = static_cast<size_t>(it - tempos_.begin()) - 1;
    return starts_[i] + (tick - tempos_[i].tick) * tempos_[i].usPerQuarter;
  }

 private:
  std::vector<Tempo> tempos_;
  std::vector<int64_t> starts_;
  bool smpte_;
  int64_t smpteUnits_;
};

}  // namespace

namespace {

// A RIFF MIDI file (RMID) wraps a standard file in its "data" chunk.
std::string_view UnwrapRmid(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "RMID") return bytes;
  size_t p = 12;
  while (p + 8 <= bytes.size()) {
    uint32_t len = Le32(bytes, p + 4);
    size_t avail = std::min<size_t>(len, bytes.size() - p - 8);
    if (bytes.substr(p, 4) == "data") return bytes.substr(p + 8, avail);
    p += 8 + avail + (avail & 1);
  }
  return {};
}

// The header chunk: format, tracks and the division of time. Sets the
// header's length and the units of an SMPTE tick.
Status ReadHeader(std::string_view bytes, MidiSong& song, uint32_t& headerLen, int64_t& smpteUnitsPerTick) {
  if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd")
    return ContentProblem("not a standard MIDI file (no MThd header)");
  headerLen = Be32(bytes, 4);
  if (headerLen < 6 || headerLen > bytes.size() - 8) return ContentProblem("bad MIDI header length");
  song.format = Be16(bytes, 8);
  song.tracksDeclared = Be16(bytes, 10);
  uint16_t division = Be16(bytes, 12);
  if (song.format > 2) return ContentProblem("unknown MIDI format " + std::to_string(song.format));
  if (song.format == 2) return ContentProblem("MIDI format 2 (independent sequences) is not supported");
  if (division & 0x8000) {
    int fps = -static_cast<int8_t>(division >> 8);
    int perFrame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0)
      return ContentProblem("invalid SMPTE division (" + std::to_string(fps) + " frames/s, " +
                            std::to_string(perFrame) + " ticks/frame)");
    song.smpte = true;
    song.division = perFrame;
    // 29 means 30 drop-frame: 29.97 frames per second.
    if (fps == 29) {
      song.unitsPerMs = int64_t{30000} * perFrame;
      smpteUnitsPerTick = 1001000;
    } else {
      song.unitsPerMs = int64_t{fps} * perFrame;
      smpteUnitsPerTick = 1000;
    }
  } else {
    if (division == 0) return ContentProblem("MIDI division of 0 ticks per quarter note");
    song.division = division;
    song.unitsPerMs = int64_t{division} * 1000;
  }

  return Ok();
}

// The track chunks, each read whole; unknown chunks skipped by their length.
void ReadTracks(std::string_view bytes, size_t p, MidiSong& song, std::vector<RawEvent>& raw,
                std::vector<Tempo>& tempos, std::vector<int64_t>& trackEnds) {
  uint32_t order = 0;
  while (p + 8 <= bytes.size()) {
    uint32_t len = Be32(bytes, p + 4);
    bool mtrk = bytes.substr(p, 4) == "MTrk";
    size_t avail = std::min<size_t>(len, bytes.size() - p - 8);
    if (mtrk) {
      std::string damage;
      TrackReader reader(bytes.substr(p + 8, avail), order);
      trackEnds.push_back(reader.Read(raw, tempos, damage));
      ++song.tracksRead;
      if (avail < len) damage = "file cut inside track " + std::to_string(song.tracksRead);
      // A track without End of Track that otherwise reads cleanly is common
      // and harmless; only a real fault is reported.
      if (!damage.empty() && avail < len) song.damage = damage;
      else if (!damage.empty() && damage.rfind("track ends", 0) != 0 && song.damage.empty())
        song.damage = damage + " (track " + std::to_string(song.tracksRead) + ")";
    }
    // Unknown chunks are skipped by their length.
    if (avail < len) break;
    p += 8 + len;
  }

}

}  // namespace

Result<MidiSong> ParseMidi(std::string_view bytes) {
  MidiSong song;
  bytes = UnwrapRmid(bytes);
  uint32_t headerLen = 0;
  int64_t smpteUnitsPerTick = 0;
  if (Status header = ReadHeader(bytes, song, headerLen, smpteUnitsPerTick); !header) return header.problem();
  std::vector<RawEvent> raw;
  std::vector<Tempo> tempos;
  std::vector<int64_t> trackEnds;
  ReadTracks(bytes, 8 + headerLen, song, raw, tempos, trackEnds);
  if (song.tracksRead == 0) return ContentProblem("MIDI file without a track");

  std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
  song.tempoChanges = static_cast<int>(tempos.size());
  TempoMap map(std::move(tempos), song.smpte, smpteUnitsPerTick);
  std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
  song.events.reserve(raw.size());
  for (RawEvent& r : raw) {
    r.event.units = map.Units(r.tick);
    song.events.push_back(r.event);
  }
  for (int64_t end : trackEnds) song.lengthUnits = std::max(song.lengthUnits, map.Units(end));
  return song;
}

}  // namespace lv

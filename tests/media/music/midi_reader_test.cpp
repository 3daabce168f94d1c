// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "base/files.h"
#include "media/music/midi.h"
#include "support/session.h"
#include "support/smf_builder.h"

namespace {

using lvtest::Smf;
using lvtest::Track;

// exactMs is checked against the unrounded time, floorMs against the whole milliseconds that
// LengthMs gives, rounded down: 1000.0 / 3 and 333.
struct LengthCase {
  const char* name;
  std::string file;
  double exactMs;
  int64_t floorMs;
};

// Reads bytes that the test expects to be accepted. On a refusal it records the failure and
// returns an empty song, so the caller never takes a value from a failed result.
lv::MidiSong Parse(const std::string& bytes) {
  lv::Result<lv::MidiSong> song = lv::ParseMidi(bytes);
  EXPECT_TRUE(song) << song.ErrorText();
  return song ? song.value() : lv::MidiSong{};
}

TEST(MidiReader, LengthsThroughTheTempoMap) {
  // Each length is a sum over stretches of one tempo. In the conductor case, 100 ticks at the
  // default tempo take 500 ms and the other 200, at 1000 ms per 100 ticks, take 2000. With several
  // tracks the one that ends last decides: 1440 ticks at 480 are three quarters of 600 ms. For
  // drop-frame, 900 ticks at 30 a frame are 30 frames at 30000/1001 a second, or 1001 ms.
  const LengthCase cases[] = {
      {"default tempo, 96 ppq", Smf(0, 96, {Track().NoteOn(0, 0, 60).NoteOff(96, 0, 60).End(0)}), 500, 500},
      {"tempo change mid-song",
       Smf(0, 480, {Track().Tempo(0, 500000).NoteOn(0, 0, 60).Tempo(960, 250000).NoteOff(0, 0, 60).End(960)}),
       1000 + 500, 1500},
      {"tempo change in the conductor track times the other track",
       Smf(1, 100, {Track().Tempo(100, 1000000).End(0), Track().NoteOn(0, 0, 60).NoteOff(300, 0, 60).End(0)}),
       500 + 2000, 2500},
      {"two tracks of different lengths",
       Smf(1, 480, {Track().Tempo(0, 600000).End(480), Track().NoteOn(0, 1, 40).End(1440)}), 1800, 1800},
      {"end of track delayed past the last note", Smf(0, 96, {Track().NoteOn(0, 0, 60).NoteOff(96, 0, 60).End(192)}),
       1500, 1500},
      {"SMPTE 25 fps x 40: tempo events do not count",
       Smf(0, 0xE728, {Track().Tempo(0, 1000000).NoteOn(0, 0, 60).End(2500)}), 2500, 2500},
      {"SMPTE 30 drop-frame (29.97 fps) x 30", Smf(0, 0xE31E, {Track().End(900)}), 1001, 1001},
      {"a third of a millisecond is kept exact", Smf(0, 3, {Track().Tempo(0, 1000000).End(1)}), 1000.0 / 3, 333},
      {"no end of track: the last event ends it", Smf(0, 96, {Track().NoteOn(0, 0, 60).NoteOff(48, 0, 60)}), 250,
       250},
      {"empty track", Smf(1, 96, {Track(), Track().End(96)}), 500, 500},
  };
  for (const LengthCase& c : cases) {
    lv::MidiSong song = Parse(c.file);
    EXPECT_DOUBLE_EQ(song.ToMs(song.lengthUnits), c.exactMs) << c.name;
    EXPECT_EQ(song.LengthMs(), c.floorMs) << c.name;
  }
}

TEST(MidiReader, EventsOfAllTracksInTimeOrderWithExactTimes) {
  // Track 2 starts a note between track 1's two; the tempo halves at 480.
  std::string f = Smf(1, 480,
                      {Track().Tempo(0, 500000).Tempo(480, 250000).End(0),
                       Track().NoteOn(0, 0, 60).NoteOff(960, 0, 60).End(0), Track().NoteOn(720, 1, 64).End(0)});
  // Tick 480 falls at 500 ms, and from there a quarter takes 250 ms. The note at tick 720 is half
  // a quarter later, at 625 ms, and the note-off at 960 comes at 750 ms.
  lv::MidiSong song = Parse(f);
  ASSERT_EQ(song.events.size(), 3u);
  EXPECT_EQ(song.events[0].status, 0x90);
  EXPECT_EQ(song.ToMs(song.events[0].units), 0);
  EXPECT_EQ(song.events[1].status, 0x91);
  EXPECT_DOUBLE_EQ(song.ToMs(song.events[1].units), 500 + 125);
  EXPECT_EQ(song.events[2].status, 0x80);
  EXPECT_DOUBLE_EQ(song.ToMs(song.events[2].units), 500 + 250);
  // The tempo at tick 0 counts as a change although it equals the default. Tempo events are only
  // counted; they are not among the three events above.
  EXPECT_EQ(song.tempoChanges, 2);
}

TEST(MidiReader, RunningStatusSurvivesMetaAndSysExAndTwoByteMessages) {
  // 90 3C 64, then running data 3E 64; a SysEx and a text meta; running
  // data 40 00; program change C5 07 then running 08; pitch bend E0.
  Track t;
  t.Event(0, {0x90, 0x3C, 0x64}).Event(10, {0x3E, 0x64});
  // Neither the SysEx nor the text may clear the remembered status 90: the data bytes 40 00 that
  // follow carry no status of their own.
  t.Event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).Event(0, {0xFF, 0x01, 0x02, 'h', 'i'});
  t.Event(10, {0x40, 0x00}).Event(0, {0xC5, 0x07}).Event(0, {0x08}).Event(0, {0xE0, 0x00, 0x40}).End(0);
  lv::MidiSong song = Parse(Smf(0, 96, {t}));
  ASSERT_EQ(song.events.size(), 6u);
  // Messages with one data byte have 0 in the third place. The note-on with velocity 0 keeps its
  // status 0x90; it is not turned into a note-off.
  const uint8_t want[6][3] = {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}, {0x90, 0x40, 0x00},
                              {0xC5, 0x07, 0},    {0xC5, 0x08, 0},    {0xE0, 0x00, 0x40}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(song.events[i].status, want[i][0]) << i;
    EXPECT_EQ(song.events[i].data1, want[i][1]) << i;
    EXPECT_EQ(song.events[i].data2, want[i][2]) << i;
  }
  EXPECT_TRUE(song.damage.empty());
}

TEST(MidiReader, RefusesWhatItCannotPlay) {
  // The two cut headers pass their size to std::string because they contain zero bytes, at which a
  // plain literal would end. One claims a header of 0x100 = 256 bytes in a file of 14. In the
  // SMPTE rows the high byte is the negative frame rate: 0xF0 is -16, no rate the MIDI file
  // standard has, while 0xE7 is a valid -25 with no ticks in a frame.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not MIDI", "RIFF\0\0\0\0WAVEfmt "},
      {"header cut", std::string("MThd\0\0\0\6\0\0", 10)},
      {"header longer than the file", std::string("MThd\0\0\1\0\0\0\0\1\0\x60", 14)},
      {"format 2", Smf(2, 96, {Track().End(0)})},
      {"SMPTE at 16 frames/s", Smf(0, 0xF060, {Track().End(0)})},
      {"SMPTE with 0 ticks per frame", Smf(0, 0xE700, {Track().End(0)})},
      {"division 0", Smf(0, 0, {Track().End(0)})},
      {"no track", Smf(0, 96, {})},
  };
  for (const auto& c : cases) {
    lv::Result<lv::MidiSong> song = lv::ParseMidi(c.bytes);
    ASSERT_FALSE(song) << c.name;
    EXPECT_FALSE(song.problem().reason.empty()) << c.name;
  }
}

TEST(MidiReader, DamagedFilePlaysUpToTheDamage) {
  std::string whole = Smf(0, 96, {Track().NoteOn(0, 0, 60).NoteOff(96, 0, 60).NoteOn(96, 0, 62).NoteOff(96, 0, 62).End(0)});
  // Cut inside the third note: two whole events before it stay.
  std::string cut = whole.substr(0, whole.find(std::string("\x90\x3E", 2)) + 1);
  // The cut keeps the third note's 0x90 but not its pitch. The 96 ticks of delay before that note
  // do not count either: the length stays at the last whole event, 500 ms, and not 1000.
  lv::MidiSong song = Parse(cut);
  EXPECT_FALSE(song.damage.empty());
  EXPECT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.LengthMs(), 500);

  // A status byte inside a message ends the track there.
  Track bad;
  // The second 0x90 stands where a pitch belongs, but data bytes are below 0x80. The good note
  // after it must not be read, since nothing tells where the next event would begin.
  bad.NoteOn(0, 0, 60).NoteOff(96, 0, 60).Event(96, {0x90, 0x90, 0x10}).NoteOn(0, 0, 64).End(0);
  song = Parse(Smf(0, 96, {bad}));
  EXPECT_FALSE(song.damage.empty());
  EXPECT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.LengthMs(), 500);
}

// Shortens the file to every length from 0 to whole, then sets each byte in turn to the lowest and
// highest data byte and the lowest and highest status byte. Refusal and acceptance are both fine;
// a song that is accepted must not have a negative length.
TEST(MidiReader, EveryPrefixAndEveryByteFlipOfAFileReadsSafely) {
  std::string f = Smf(1, 96,
                      {Track().Tempo(0, 400000).End(0),
                       Track().Event(0, {0xF0, 0x03, 1, 2, 0xF7}).NoteOn(0, 0, 60).Event(48, {62, 90}).NoteOff(48, 0, 60).End(0)});
  for (size_t n = 0; n <= f.size(); ++n) {
    lv::Result<lv::MidiSong> song = lv::ParseMidi(f.substr(0, n));
    if (song) {
      EXPECT_GE(song.value().lengthUnits, 0);
    }
  }
  for (size_t i = 0; i < f.size(); ++i)
    for (int v : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string g = f;
      g[i] = static_cast<char>(v);
      lv::Result<lv::MidiSong> song = lv::ParseMidi(g);
      if (song) {
        EXPECT_GE(song.value().lengthUnits, 0);
      }
    }
}

// Being damaged is not being refused: a damaged file still has a length. Nor is 0 a refusal, since
// a file with nothing to time opens with length 0.
TEST(MidiReader, SharedTestFilesOpenOrAreRefusedWithTheirLengths) {
  const struct {
    const char* file;
    int64_t lengthMs;  // -1: refused
    bool damaged;
  } cases[] = {
      {"test-c-major-scale.mid", 4000, false},        {"MIDIOkFormat1.mid", 2000, false},
      {"Yubatake-GameOver.mid", 7400, false},         {"childrens_corner_1.mid", 144034, false},
      {"test-track-length.mid", 1500, false},         {"test-running-status-sysex.mid", 4000, false},
      {"test-sysex-7e-09-01-gm1-enable.mid", 500, false}, {"test-non-midi-track.mid", 4000, false},
      {"test-corrupt-file-missing-byte.mid", 4000, true}, {"SysExTest.mid", 0, false},
      {"PiDamaged.mid", 183038, true},                {"MIDIBadHeaderSMTPE.mid", -1, false},
  };
  for (const auto& c : cases) {
    const std::string bytes = lvtest::ReadText(lvtest::DataDir() / "midi" / c.file);
    // An empty file is refused too, so without this check a file that could not be read would pass
    // for the refused row.
    ASSERT_FALSE(bytes.empty()) << c.file;
    lv::Result<lv::MidiSong> read = lv::ParseMidi(bytes);
    EXPECT_EQ(read.ok(), c.lengthMs >= 0) << c.file << ": " << read.ErrorText();
    if (!read) continue;
    const lv::MidiSong& song = read.value();
    EXPECT_EQ(song.LengthMs(), c.lengthMs) << c.file;
    EXPECT_EQ(!song.damage.empty(), c.damaged) << c.file << ": " << song.damage;
  }
}

TEST(MidiReader, DebussyNoteTimesMatchTheReferenceThroughSevenHundredTempoChanges) {
  const std::string bytes = lvtest::ReadText(lvtest::DataDir() / "midi" / "childrens_corner_1.mid");
  ASSERT_FALSE(bytes.empty());
  lv::MidiSong song = Parse(bytes);
  EXPECT_EQ(song.tempoChanges, 699);
  // The reference: one "pitch<TAB>start<TAB>end" line per note, in seconds.
  std::multiset<std::pair<int, int64_t>> want;  // pitch, start in 0.1 ms
  std::istringstream ref(lvtest::ReadText(lvtest::DataDir() / "midi" / "childrens_corner_1.mid.txt"));
  std::string line;
  while (std::getline(ref, line)) {
    int pitch;
    double start, end;
    // Lines that do not hold all three numbers are skipped; the count below catches a file read
    // wrongly.
    if (std::sscanf(line.c_str(), "%d %lf %lf", &pitch, &start, &end) == 3)
      want.insert({pitch, std::llround(start * 10000)});
  }
  ASSERT_EQ(want.size(), 1110u);
  size_t notes = 0;
  for (const lv::MidiEvent& e : song.events) {
    // A note-on with velocity 0 ends a note by the MIDI rules, so it is not counted as a start.
    if ((e.status & 0xF0) != 0x90 || e.data2 == 0) continue;
    ++notes;
    int64_t at = std::llround(song.ToMs(e.units) * 10);
    // Within 0.1 ms of a reference note of the same pitch.
    auto it = want.lower_bound({e.data1, at - 1});
    // The search begins at the earliest start allowed, at - 1, so one look is enough: if the first
    // entry from there has another pitch or lies beyond at + 1, no note fits. A note at 1234.56 ms
    // gives 12346 and accepts 12345 to 12347.
    ASSERT_TRUE(it != want.end() && it->first == e.data1 && it->second <= at + 1)
        << "pitch " << int(e.data1) << " at " << song.ToMs(e.units) << " ms";
    // Erasing by iterator removes just this one entry, so no reference note can answer for two
    // played ones. With 1110 on both sides, each is then matched exactly once.
    want.erase(it);
  }
  EXPECT_EQ(notes, 1110u);
}

}  // namespace

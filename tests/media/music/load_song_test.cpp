// SPDX-License-Identifier: MIT
// A tune read for a music driver: the song, or the problem whose line the
// player prints and whose kind picks the MCI error of the open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/report.h"
#include "media/music/mci.h"
#include "support/smf_builder.h"

namespace {

namespace fs = std::filesystem;

// What one load gives: its result and the report lines printed while it ran, joined into one
// string so that a test can also see that nothing was printed.
struct Opened {
  lv::Result<lv::MidiSong> song = lv::MidiSong{};
  std::string lines;
};

Opened Load(const fs::path& path) {
  Opened o;
  // The sink writes into the local o, so the old sink must be back before Load returns; a later
  // report would otherwise write into a string that is gone.
  lv::ReportSink old = lv::SetReportSink([&](const std::string& t) { o.lines += t; });
  o.song = lv::LoadSong(path.string());
  lv::SetReportSink(old);
  return o;
}

TEST(LoadSong, EachRefusalSaysWhyAndGivesTheOpensError) {
  const fs::path dir = fs::temp_directory_path() / ("lv_load_song_" + std::to_string(::getpid()));
  // Makes two levels at once: the test's own folder and, in it, a folder whose name ends like a
  // tune's.
  fs::create_directories(dir / "folder.mid");
  std::ofstream(dir / "text.mid", std::ios::binary) << "not a tune";
  std::ofstream(dir / "empty.mid", std::ios::binary);
  const struct {
    const char* name;
    int mciError;
    const char* reason;
  } cases[] = {
      {"missing.mid", lv::kMciErrFileNotFound, "no such file"},
      {"text.mid", lv::kMciErrInvalidFile, "not a standard MIDI file (no MThd header)"},
      {"empty.mid", lv::kMciErrInvalidFile, "not a standard MIDI file (no MThd header)"},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / c.name;
    Opened o = Load(p);
    ASSERT_FALSE(o.song) << c.name;
    EXPECT_EQ(lv::TuneOpenError(o.song.problem()), c.mciError) << c.name;
    EXPECT_EQ(o.lines, "leapvista: cannot open the tune " + p.string() + ": " + c.reason + "\n");
  }
  // A folder is no regular file: it cannot be opened as a tune at all.
  Opened folder = Load(dir / "folder.mid");
  ASSERT_FALSE(folder.song);
  EXPECT_FALSE(folder.song.problem().opened);
  EXPECT_EQ(lv::TuneOpenError(folder.song.problem()), lv::kMciErrFileNotFound);
  // rfind from position 0 can match only at the start, so this fixes the line up to the reason and
  // leaves the reason's wording open.
  EXPECT_EQ(folder.lines.rfind("leapvista: cannot open the tune " + (dir / "folder.mid").string() + ": ", 0),
            0u)
      << folder.lines;
  fs::remove_all(dir);
}

TEST(LoadSong, AGoodTuneOpensSilentlyAndADamagedOneSaysSoButOpens) {
  const fs::path dir = fs::temp_directory_path() / ("lv_load_song_ok_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The tune ends at tick 192: at 96 ticks per quarter and the default 500 ms per quarter, that is
  // 1000 ms.
  const std::string whole =
      lvtest::Smf(0, 96, {lvtest::Track().NoteOn(0, 0, 60).NoteOff(96, 0, 60).NoteOn(96, 0, 62).End(0)});
  std::ofstream(dir / "good.mid", std::ios::binary) << whole;
  // The last three bytes are the end-of-track event, FF 2F 00, so the track breaks off before its
  // end.
  std::ofstream(dir / "cut.mid", std::ios::binary) << whole.substr(0, whole.size() - 3);

  Opened good = Load(dir / "good.mid");
  ASSERT_TRUE(good.song) << good.song.ErrorText();
  EXPECT_EQ(good.song.value().LengthMs(), 1000);
  EXPECT_EQ(good.lines, "");

  Opened cut = Load(dir / "cut.mid");
  ASSERT_TRUE(cut.song) << cut.song.ErrorText();
  EXPECT_EQ(cut.lines, "leapvista: the tune " + (dir / "cut.mid").string() + " is damaged (" +
                           cut.song.value().damage + "); it plays up to the damage\n");
  // The line above is built from the song's own damage text and would match an empty one too,
  // hence this check.
  EXPECT_FALSE(cut.song.value().damage.empty());
  fs::remove_all(dir);
}

}  // namespace

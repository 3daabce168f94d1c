// SPDX-License-Identifier: MIT
// Which soundfont the tune gets: --soundfont as given, else the first of
// Debian's that is there; with none, the paths tried, for the user.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/soundfonts.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

TEST(Soundfonts, TimGm6mbFirstThenTheSystemsChoiceThenTheOthers) {
  EXPECT_EQ(lv::DebianSoundfonts().at(0), "/usr/share/sounds/sf2/TimGM6mb.sf2");
  EXPECT_EQ(lv::DebianSoundfonts().at(1), "/usr/share/sounds/sf2/default-GM.sf2");

  TempDir d;
  const std::string a = (d / "a.sf2").string(), b = (d / "b.sf2").string(), link = (d / "default.sf2").string();
  fs::create_symlink(d / "gone.sf2", link);  // an alternative that points nowhere
  struct Case {
    std::vector<std::string> present;
    std::optional<std::string> option;
    std::string path, looked;
  } cases[] = {
      {{a, b}, std::nullopt, a, ""},
      {{b}, std::nullopt, b, ""},
      {{}, std::nullopt, "", link + ", " + a + ", " + b},
      {{a}, "/no/such.sf2", "/no/such.sf2", ""},  // named by the user: used, and its failure says so
  };
  for (const auto& c : cases) {
    fs::remove(a);
    fs::remove(b);
    for (const auto& p : c.present) WriteText(p, "x");
    auto got = lv::ChooseSoundfont(c.option, {link, a, b});
    EXPECT_EQ(got.path, c.path);
    EXPECT_EQ(got.lookedFor, c.looked);
  }
}

TEST(Soundfonts, TheLineNamesTheChoiceOrTheSilence) {
  EXPECT_EQ(lv::SoundfontLine({"/usr/share/sounds/sf2/TimGM6mb.sf2", "", false}),
            "the tune plays with the soundfont /usr/share/sounds/sf2/TimGM6mb.sf2");
  EXPECT_EQ(lv::SoundfontLine({"my.sf2", "", true}), "the tune plays with the soundfont my.sf2 (--soundfont)");
  EXPECT_EQ(lv::SoundfontLine({"", "/a.sf2, /b.sf2", false}),
            "no General MIDI soundfont (looked for /a.sf2, /b.sf2); the tune is silent: install "
            "timgm6mb-soundfont or give --soundfont FILE");
}

namespace {
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}
}  // namespace

// In the window (SDL's dummy drivers here) under --verbose: said once; not
// at all without it.
TEST(Soundfonts, VerboseSaysTheChoiceOnce) {
  TempDir home;
  WriteDefaultSettings(home.path);
  const std::string sf = (home / "mine.sf2").string();
  WriteText(sf, "not a soundfont");
  const std::string line = "leapvista: the tune plays with the soundfont " + sf + " (--soundfont)\n";
  const std::string game = (fs::path(SourceDir()) / "games" / "demo" / "demo.lvd").string();
  auto r = RunPlayer({"--home", home.path.string(), "--verbose", "--soundfont", sf, "--frames", "8", game});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Occurrences(r.err, line), 1) << r.err;
  auto quiet = RunPlayer({"--home", home.path.string(), "--soundfont", sf, "--frames", "2", game});
  EXPECT_EQ(Occurrences(quiet.err, "the tune plays with"), 0) << quiet.err;
}

// --check under --verbose says it too, on stderr: the check's own lines on
// stdout stay as they are.
TEST(Soundfonts, CheckUnderVerboseSaysTheChoice) {
  TempDir d;
  const std::string sf = (d / "mine.sf2").string();
  WriteText(sf, "x");
  const std::string game = (fs::path(SourceDir()) / "games" / "sky" / "sky.lvd").string();
  auto r = RunPlayer({"--check", game, "--verbose", "--soundfont", sf});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "leapvista: the tune plays with the soundfont " + sf + " (--soundfont)\n");
  auto quiet = RunPlayer({"--check", game, "--soundfont", sf});
  EXPECT_EQ(quiet.err, "");
}

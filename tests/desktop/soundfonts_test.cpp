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

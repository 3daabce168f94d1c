// SPDX-License-Identifier: MIT
// The one form of a file's problem on a line.
#include "base/result.h"

#include <gtest/gtest.h>

namespace {

// Line joins what was being done, the path, the line number and the reason, and drops the
// punctuation of a part that is empty. Line number 0 means none, so "a.lvd" with 7 gives "a.lvd:7:
// bad count" and with 0 no number. Result carries such a problem or a value, never both.
TEST(FileProblem, LineForms) {
  auto make = [](std::string path, std::string reason, int line, std::string doing) {
    lv::FileProblem p{std::move(path), std::move(reason)};
    p.line = line;
    p.doing = std::move(doing);
    return p;
  };
  const struct {
    lv::FileProblem problem;
    const char* line;
  } cases[] = {
      {make("a.lvd", "no such file", 0, ""), "a.lvd: no such file"},
      {make("a.lvd", "bad count", 7, ""), "a.lvd:7: bad count"},
      {make("", "no track", 0, ""), "no track"},
      {make("/x/g.bin", "cut off", 0, "cannot read the glyph file"),
       "cannot read the glyph file /x/g.bin: cut off"},
      {make("/x/f.sf2", "", 0, "cannot open the soundfont"), "cannot open the soundfont /x/f.sf2"},
      {make("", "no display", 0, "cannot start"), "cannot start: no display"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.problem.Line(), c.line);
}

TEST(Result, HoldsTheValueOrTheProblem) {
  lv::Result<int> good = 4;
  ASSERT_TRUE(good);
  EXPECT_EQ(good.value(), 4);
  EXPECT_EQ(good.ErrorText(), "");
  // A content problem starts without a path and counts as opened, since the fault lies in what was
  // read.
  lv::Result<int> bad = lv::ContentProblem("no track");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.problem().path, "");
  EXPECT_TRUE(bad.problem().opened);
  EXPECT_EQ(bad.ErrorText(), "no track");
}

}  // namespace

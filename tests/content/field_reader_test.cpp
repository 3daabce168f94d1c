// SPDX-License-Identifier: MIT
// The game file's reader over a file read in pieces: it reads no further
// than it needs, and fails only when what it needs lies past the bound.
#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "content/field_reader.h"
#include "content/load_error.h"
#include "support/session.h"

namespace {

namespace fs = std::filesystem;

TEST(FieldReaderBound, WhatLiesWithinTheBoundReadsAndWhatLiesPastItFails) {
  lvtest::TempDir dir;
  const std::string text = "a,b\r\nline two\r\n16\r\n";
  lvtest::WriteText(dir / "g.lvd", text + std::string(100, 'x'));
  {
    // Everything needed lies within the first 20 bytes.
    auto fOpened = std::move(lv::BoundedFile::Open(dir / "g.lvd", 20).value());
    lv::BoundedFile& f = *fOpened;
    lv::FieldReader in(f, "CP932", "g.lvd");
    EXPECT_EQ(in.Text("first"), "a");
    EXPECT_EQ(in.Text("second"), "b");
    EXPECT_EQ(in.Line("row"), "line two");
    EXPECT_EQ(in.Line("marker"), "16");
    EXPECT_FALSE(in.AtEnd()) << "the file goes on past the bound";
    try {
      in.Line("more");
      ADD_FAILURE() << "read past the bound";
    } catch (const lv::GameFileDamage& e) {
      EXPECT_EQ(e.problem.Line(), "g.lvd:4: the file is larger than 20 bytes, the most of a game file "
                                       "that is read, and this line lies past that");
    }
  }
  {
    // A line that the bound cuts is not taken short.
    auto fOpened = std::move(lv::BoundedFile::Open(dir / "g.lvd", 12).value());
    lv::BoundedFile& f = *fOpened;
    lv::FieldReader in(f, "CP932", "g.lvd");
    in.Text("first");
    in.Text("second");
    EXPECT_THROW(in.Line("row"), lv::GameFileDamage);
  }
  {
    // A long line that only has to begin: its first bytes, nothing more.
    auto fOpened = std::move(lv::BoundedFile::Open(dir / "g.lvd", 1 << 20).value());
    lv::BoundedFile& f = *fOpened;
    lv::FieldReader in(f, "CP932", "g.lvd");
    in.Line("one");
    in.Line("two");
    in.Line("three");
    EXPECT_EQ(in.LooseLine("junk", 5), "xxxxx");
    EXPECT_FALSE(in.AtEnd());
    EXPECT_THROW(in.Line("after"), lv::GameFileDamage);
  }
}

TEST(FieldReaderBound, LinesAcrossPiecesAndCrLfAcrossAPieceReadAsOne) {
  lvtest::TempDir dir;
  // Lines longer than a piece, and a CR LF at every offset around one.
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(static_cast<size_t>(65536 - 2 + i % 5), 'a' + i % 26) + "\r\n";
  lvtest::WriteText(dir / "g.lvd", text);
  auto fOpened = std::move(lv::BoundedFile::Open(dir / "g.lvd", lv::kGameFileLimit).value());
  lv::BoundedFile& f = *fOpened;
  lv::FieldReader in(f, "CP932", "g.lvd");
  for (int i = 0; i < 40; ++i) {
    std::string line = in.Line("row");
    ASSERT_EQ(line, std::string(static_cast<size_t>(65536 - 2 + i % 5), 'a' + i % 26)) << i;
  }
  EXPECT_TRUE(in.AtEnd());
}

// The last line without a line break, after lines that were read from the
// same piece: found where it is, not where it stood before the piece moved.
TEST(FieldReaderBound, ALastLineWithoutALineBreakReadsWhole) {
  lvtest::TempDir dir;
  for (const std::string& last : {std::string("b"), std::string("last line"), std::string(70000, 'z')}) {
    lvtest::WriteText(dir / "g.lvd", "a\r\nsecond\r\n" + last);
    auto fOpened = std::move(lv::BoundedFile::Open(dir / "g.lvd", lv::kGameFileLimit).value());
  lv::BoundedFile& f = *fOpened;
    lv::FieldReader in(f, "CP932", "g.lvd");
    EXPECT_EQ(in.Line("one"), "a");
    EXPECT_EQ(in.Line("two"), "second");
    EXPECT_EQ(in.Line("three"), last);
    EXPECT_TRUE(in.AtEnd());
  }
}

}  // namespace

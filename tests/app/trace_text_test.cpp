// SPDX-License-Identifier: MIT
// Strings in the trace are always valid JSON and UTF-8: text that is UTF-8
// goes as it is, a byte that is not part of valid UTF-8 becomes \uDCXY, so
// a folder name in another encoding is kept losslessly.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/trace.h"
#include "support/session.h"

using namespace lvtest;

TEST(TraceText, EachByteOutsideValidUtf8BecomesItsEscape) {
  const std::pair<std::string, std::string> table[] = {
      {"plain/path.wav", "\"plain/path.wav\""},
      {"q\"b\\s\n\r\t\x01\x1f\x7f", "\"q\\\"b\\\\s\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"h\xC3\xA9me \xE6\x97\xA5 \xF0\x9F\x98\x80", "\"h\xC3\xA9me \xE6\x97\xA5 \xF0\x9F\x98\x80\""},  // valid
      {"h\xE9me", "\"h\\uDCE9me\""},                         // Latin-1
      {"\x82\xA0", "\"\\uDC82\\uDCA0\""},                    // CP932
      {"\xE6\x97", "\"\\uDCE6\\uDC97\""},                    // cut short at the end
      {"\xE6\x97" "A", "\"\\uDCE6\\uDC97A\""},               // cut short before ASCII
      {"\xC0\xAF", "\"\\uDCC0\\uDCAF\""},                    // overlong
      {"\xED\xA0\x80", "\"\\uDCED\\uDCA0\\uDC80\""},         // a surrogate
      {"\xF4\x90\x80\x80", "\"\\uDCF4\\uDC90\\uDC80\\uDC80\""},  // past U+10FFFF
      {"\xFF\xFE", "\"\\uDCFF\\uDCFE\""},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(lv::JsonString(in), out) << in;
}

TEST(TraceText, AHomeFolderNamedInLatin1GivesValidLines) {
  TempDir base;
  const std::filesystem::path home = base.path / "h\xE9me";
  std::filesystem::create_directories(home);
  WriteDefaultSettings(home);
  // The cursor sound of the title menu is HOME/system/select.wav.
  auto r = RunHeadless(home, {"--frames", "8"}, "3 Down\n4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.trace.size(), r.lines.size());
  bool seen = false;
  for (const std::string& line : r.lines) {
    EXPECT_EQ(line.find('\xE9'), std::string::npos) << line;
    seen |= line.find("h\\uDCE9me/system/select.wav") != std::string::npos;
  }
  EXPECT_TRUE(seen) << r.lines[3];
}

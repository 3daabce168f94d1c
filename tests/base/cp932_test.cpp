// SPDX-License-Identifier: MIT
// The table converter against the C library's own CP932 converter, which
// the desktop used before: every byte and pair, every code point, and the
// malformed UTF-8 around them must give the same text, problem and offset.
#include "base/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/failure.h"

using namespace lv;

namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  Converted operator()(std::string_view in) {
    Converted r;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = buf_;
    size_t room = sizeof buf_;
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
      r.problem = errno == EINVAL ? Converted::Problem::kCutOff : Converted::Problem::kInvalid;
      r.at = in.size() - left;
    } else {
      iconv(cd_, nullptr, nullptr, &dst, &room);
    }
    r.text.assign(buf_, dst - buf_);
    return r;
  }

 private:
  iconv_t cd_;
  char buf_[256];
};

std::string Hex(std::string_view s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// Counts the inputs where the two disagree and reports the first few.
class Compare {
 public:
  explicit Compare(bool decode)
      : decode_(decode), reference_(decode ? "UTF-8" : "CP932", decode ? "CP932" : "UTF-8") {}
  bool ready() const { return reference_.ok(); }
  void operator()(std::string_view in) {
    Converted want = reference_(in);
    Converted got = decode_ ? cp932::Decode(in) : cp932::Encode(in);
    ++checked_;
    if (got.problem == want.problem && got.at == want.at && got.text == want.text) return;
    if (++differ_ <= 10)
      ADD_FAILURE() << "input " << Hex(in) << ": table gives " << Hex(got.text) << "problem "
                    << static_cast<int>(got.problem) << " at " << got.at << "; iconv gives " << Hex(want.text)
                    << "problem " << static_cast<int>(want.problem) << " at " << want.at;
  }
  void Report() const {
    EXPECT_EQ(differ_, 0) << "of " << checked_ << " inputs";
    EXPECT_GT(checked_, 0);
  }

 private:
  bool decode_;
  Iconv reference_;
  long checked_ = 0, differ_ = 0;
};

std::string Utf8(char32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

struct Lcg {
  uint32_t state;
  uint32_t Next() { return state = state * 1664525u + 1013904223u; }
};

}  // namespace

TEST(Cp932Table, DecodesEveryByteAndPairAsTheCLibrary) {
  Compare compare(/*decode=*/true);
  ASSERT_TRUE(compare.ready()) << "the C library has no CP932";
  for (int a = 0; a < 256; ++a) {
    const char one[] = {static_cast<char>(a)};
    compare(std::string_view(one, 1));
    for (int b = 0; b < 256; ++b) {
      const char two[] = {static_cast<char>(a), static_cast<char>(b)};
      compare(std::string_view(two, 2));
    }
  }
  compare.Report();
}

TEST(Cp932Table, DecodesMixedTextAsTheCLibrary) {
  // Strings of singles, pairs, bad bytes and cut-off leads: the offset of
  // the first problem and the text before it.
  Compare compare(/*decode=*/true);
  ASSERT_TRUE(compare.ready());
  const unsigned char pieces[][2] = {{'A', 0},     {0x5C, 0},    {0xB1, 0},    {0x80, 0},    {0xFF, 0},
                                     {0x83, 0x51}, {0x81, 0x60}, {0x87, 0x90}, {0xED, 0x40}, {0xFA, 0x40},
                                     {0xF0, 0x40}, {0x81, 0x7F}, {0x85, 0x40}, {0x81, 0},    {0xFC, 0x4B}};
  Lcg rng{12345};
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    const int count = 1 + static_cast<int>(rng.Next() >> 28);
    for (int k = 0; k < count; ++k) {
      const auto& p = pieces[(rng.Next() >> 16) % std::size(pieces)];
      s += static_cast<char>(p[0]);
      if (p[1]) s += static_cast<char>(p[1]);
    }
    compare(s);
  }
  compare.Report();
}

TEST(Cp932Table, EncodesEveryCodePointAsTheCLibrary) {
  // Also each code point cut short by the end of the text.
  Compare compare(/*decode=*/false);
  ASSERT_TRUE(compare.ready());
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string s = Utf8(cp);
    compare(s);
    for (size_t cut = 1; cut < s.size(); ++cut) compare(std::string_view(s).substr(0, cut));
  }
  compare.Report();
}

TEST(Cp932Table, RejectsMalformedUtf8AsTheCLibrary) {
  // Every one- and two-byte sequence, and three- and four-byte ones whose
  // later bytes are taken from the edges of the UTF-8 ranges; then these
  // after a Japanese character, and followed by one.
  Compare compare(/*decode=*/false);
  ASSERT_TRUE(compare.ready());
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
                                 0xA0, 0xBF, 0xC0, 0xC2, 0xE3, 0xF0, 0xFF};
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    for (unsigned char b : edges)
      for (unsigned char c : edges) {
        const std::string three{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        inputs.push_back(three);
        for (unsigned char d : edges) inputs.push_back(three + static_cast<char>(d));
      }
  }
  for (const char* old :
       {"\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF"})
    inputs.push_back(old);
  for (const std::string& s : inputs) compare(s);
  for (size_t i = 0; i < inputs.size(); i += 7) {
    compare("日" + inputs[i]);
    compare(inputs[i] + "本");
    compare(inputs[i] + "\xEF\xBF\xBF");  // U+FFFF, which CP932 lacks
  }
  compare.Report();
}

TEST(Cp932Table, KnownDuplicatesAndOneWayMappings) {
  // Spot checks that read without the C library: the choices among the
  // duplicate rows and the one-way mappings.
  EXPECT_EQ(cp932::Decode("\x81\x60").text, "\uFF5E");  // wave dash row reads as fullwidth tilde
  EXPECT_EQ(cp932::Encode("\u301C").text, "\x81\x60");  // and the wave dash writes to it
  EXPECT_EQ(cp932::Encode("\uFF5E").text, "\x81\x60");
  EXPECT_EQ(cp932::Decode("\xED\x40").text, "\u7E8A");                        // NEC-selected IBM row
  EXPECT_EQ(cp932::Encode("\u7E8A").text, "\xFA\x5C");                        // written in the IBM row
  EXPECT_EQ(cp932::Decode("\x87\x90").text, cp932::Decode("\x81\xE0").text);  // ≒ in the NEC row
  EXPECT_EQ(cp932::Encode("\u2252").text, "\x81\xE0");                        // written in JIS X 0208's
  EXPECT_EQ(cp932::Encode("\u00A5").text, "\x5C");      // yen sign to the backslash byte
  EXPECT_EQ(cp932::Decode("\xF0\x40").text, "\uE000");  // user-defined area
  EXPECT_EQ(cp932::Encode("a\U000E0041b").text, "ab");  // language tags are dropped
}

TEST(Cp932Table, NamesInAnyCase) {
  for (const char* name :
       {"CP932", "cp932", "Windows-31J", "WINDOWS-31J", "ms932", "SJIS-open", "SJIS-WIN", "csWindows31J"}) {
    EXPECT_TRUE(cp932::IsName(name)) << name;
    EXPECT_TRUE(IsKnownCodepage(name)) << name;
    EXPECT_EQ(DecodeToUtf8("\x83\x51", name), "ゲ") << name;
  }
  for (const char* name : {"", "CP9320", "CP93", "SHIFT_JIS", "CP932//TRANSLIT"})
    EXPECT_FALSE(cp932::IsName(name)) << name;
}

TEST(Cp932Table, FailuresNameTheCodePageAndTheByte) {
  auto why = [](auto&& f) {
    try {
      f();
    } catch (const Failure& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(why([] { DecodeToUtf8("ab\x81\x20"); }), "text not valid in CP932 at byte 2");
  EXPECT_EQ(why([] { DecodeToUtf8("ab\x80", "windows-31j"); }), "text not valid in windows-31j at byte 2");
  EXPECT_EQ(why([] { DecodeToUtf8("\x83\x51\x83"); }), "text cut off inside a character at byte 2");
  EXPECT_EQ(why([] { EncodeFromUtf8("ゲ€"); }), "text not valid in CP932 at byte 3");
  EXPECT_EQ(why([] { EncodeFromUtf8("ゲ\xE3\x81"); }), "text cut off inside a character at byte 3");
  EXPECT_EQ(why([] { DecodeToUtf8("x", "NO-SUCH-CODEPAGE"); }), "unknown code page: NO-SUCH-CODEPAGE");
  EXPECT_EQ(why([] { EncodeFromUtf8("x", ""); }), "unknown code page: ");
}

TEST(Cp932Table, OtherCodePagesStillConvert) {
  EXPECT_TRUE(IsKnownCodepage("CP1252"));
  EXPECT_EQ(EncodeFromUtf8("été", "CP1252"), "\xe9t\xe9");
  EXPECT_EQ(DecodeToUtf8("\xe9t\xe9", "CP1252"), "été");
  Converted r = TryDecodeToUtf8("ok\x81", "CP1252");  // 0x81 is unassigned in CP1252
  EXPECT_EQ(r.problem, Converted::Problem::kInvalid);
  EXPECT_EQ(r.at, 2u);
  EXPECT_EQ(r.text, "ok");
  // The converter kept between calls is not confused by a change of page.
  EXPECT_EQ(DecodeToUtf8("\xe9", "CP1252"), "é");
  EXPECT_EQ(DecodeToUtf8("\xe9", "ISO-8859-7"), "ι");
  EXPECT_EQ(DecodeToUtf8("\xe9", "CP1252"), "é");
}

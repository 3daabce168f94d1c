// SPDX-License-Identifier: MIT
#include "content/field_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/checked.h"
#include "base/codepage.h"
#include "base/files.h"
#include "base/number.h"
#include "content/load_error.h"

namespace lv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Eight bytes at a time: a map of a million cells is two megabytes.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    any |= w;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ull) == 0;
}

// The first CR or LF in [from, to), or `to`.
size_t LineEnd(const std::string& b, size_t from, size_t to) {
  const char* base = b.data();
  const void* lf = std::memchr(base + from, '\n', to - from);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : to;
  const void* cr = std::memchr(base + from, '\r', end - from);
  return cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : end;
}

// The pieces a file is read in: small enough that a short game file costs
// one read, large enough that a big map costs few.
constexpr size_t kPiece = size_t{64} << 10;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

FieldReader::FieldReader(std::string bytes, std::string codepage, std::string path)
    : bytes_(std::move(bytes)), codepage_(std::move(codepage)), path_(std::move(path)) {
  if (!IsKnownCodepage(codepage_)) throw GameFileDamage{FileProblem{path_, "unknown code page " + codepage_}};
  // Most code pages leave ASCII as it is; for those an all-ASCII line needs
  // no conversion, and a line that does not all decode can still be split
  // into its fields byte by byte (no multi-byte character of such a code
  // page holds a comma, a quote, a blank or a line break).
  std::string probe;
  for (int c = 1; c < 0x80; ++c) probe += static_cast<char>(c);
  Converted r = TryDecodeToUtf8(probe, codepage_);
  asciiSafe_ = r.problem == Converted::Problem::kNone && r.text == probe;
}

FieldReader::FieldReader(BoundedFile& file, std::string codepage, std::string path)
    : FieldReader(std::string(), std::move(codepage), std::move(path)) {
  file_ = &file;
}

FileProblem FieldReader::ProblemHere(const std::string& why) const {
  FileProblem problem{path_, why};
  problem.line = lineNumber_;
  return problem;
}

void FieldReader::FailHere(const std::string& why) const { throw GameFileDamage{ProblemHere(why)}; }

void FieldReader::FailPastBound() const {
  const std::string limit = SizeText(file_->Limit());
  FileProblem problem{path_, "the file is larger than " + limit +
                                ", the most of a game file that is read, and this line lies past that"};
  problem.line = lineNumber_ + 1;
  throw GameFileDamage{problem};
}

bool FieldReader::Fill() {
  if (!file_) return false;
  // What is read already is dropped: memory stays at about one piece.
  if (next_ > 0) {
    bytes_.erase(0, next_);
    next_ = 0;
  }
  Result<size_t> got = file_->ReadInto(bytes_, kPiece);
  if (!got) FailReading(got.problem());
  return got.value() > 0;
}

bool FieldReader::FileGoesOn() {
  if (!file_) return false;
  Result<bool> truncated = file_->Truncated();
  if (!truncated) FailReading(truncated.problem());
  return truncated.value();
}

void FieldReader::FailReading(const FileProblem& problem) const {
  throw GameFileDamage{FileProblem{path_, "cannot read the game file: " + problem.reason}};
}

bool FieldReader::NextLine(size_t most) {
  if (cut_) FailHere("the rest of this line is not read");
  size_t end = next_;
  for (;;) {
    end = LineEnd(bytes_, end, bytes_.size());
    if (end - next_ > most) {
      // Enough is known of this line; the rest of the file is not read.
      end = next_ + most;
      cut_ = true;
      break;
    }
    // A CR at the end of what is read yet: an LF may follow it.
    bool complete = end < bytes_.size() && !(bytes_[end] == '\r' && end + 1 == bytes_.size());
    if (complete) break;
    // Fill drops what is read already, whether or not more comes: the end
    // found so far moves with it.
    const size_t seen = end - next_;
    const bool more = Fill();
    end = next_ + seen;
    if (more) continue;
    if (FileGoesOn()) {
      // A CR LF split at the bound, or a line the bound cuts: either way
      // the file goes on, and what it holds next is not read.
      if (end < bytes_.size()) break;
      FailPastBound();
    }
    break;
  }
  if (next_ >= bytes_.size()) return false;
  std::string_view raw(bytes_.data() + next_, end - next_);
  next_ = end;
  if (next_ < bytes_.size() && !cut_) {
    if (bytes_[next_] == '\r' && next_ + 1 < bytes_.size() && bytes_[next_ + 1] == '\n') ++next_;
    ++next_;
  }
  ++lineNumber_;

  pos_ = 0;
  raw_ = false;
  if (asciiSafe_ && IsAscii(raw)) {
    line_.assign(raw);
    return true;
  }
  Converted r = TryDecodeToUtf8(raw, codepage_);
  if (r.problem != Converted::Problem::kNone) {
    badAt_ = r.at;
    if (!asciiSafe_) Decode(raw, 0, true);  // fails naming the byte
    // The line's fields are taken from its bytes; each is decoded when it
    // is used.
    line_.assign(raw);
    raw_ = true;
    return true;
  }
  line_ = std::move(r.text);
  return true;
}

std::string FieldReader::Decode(std::string_view raw, size_t offset, bool strict, bool endsLine) {
  if (asciiSafe_ && IsAscii(raw)) return std::string(raw);
  std::string out;
  size_t at = 0;
  while (at < raw.size()) {
    Converted r = TryDecodeToUtf8(raw.substr(at), codepage_);
    out += r.text;
    if (r.problem == Converted::Problem::kNone) break;
    if (strict) {
      const std::string byte = std::to_string(offset + at + r.at + 1);
      // A character cut off by a field's end is cut by the byte after it.
      if (r.problem == Converted::Problem::kCutOff && endsLine)
        FailHere("text cut off inside a character at byte " + byte + " (not " + codepage_ + "?)");
      FailHere("text not valid in " + codepage_ + " at byte " + byte);
    }
    out += kReplacement;
    at += r.at + 1;
  }
  return out;
}

FieldReader::Slice FieldReader::Field(const char* what) {
  if (!inLine_) {
    if (!NextLine()) FailHere(std::string("file ends before ") + what);
    inLine_ = true;
  }
  while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
  Slice f;
  f.quoted = pos_ < line_.size() && line_[pos_] == '"';
  if (f.quoted) {
    size_t close = line_.find('"', pos_ + 1);
    if (close == std::string::npos) close = line_.size();
    f.from = pos_ + 1;
    f.to = close;
    pos_ = close;
    while (pos_ < line_.size() && line_[pos_] != ',') ++pos_;  // ignored up to the separator
  } else {
    f.from = pos_;
    while (pos_ < line_.size() && line_[pos_] != ',') ++pos_;
    f.to = pos_;
    while (f.to > f.from && IsBlank(line_[f.to - 1])) --f.to;
  }
  // The separator: a comma, or the line's end; a comma that ends its line
  // and the line break after it are one separator.
  if (pos_ < line_.size()) {
    ++pos_;
    size_t p = pos_;
    while (p < line_.size() && IsBlank(line_[p])) ++p;
    if (p >= line_.size()) inLine_ = false;
  } else {
    inLine_ = false;
  }
  return f;
}

std::string FieldReader::FieldText(const Slice& f, bool loose) {
  std::string_view text(line_.data() + f.from, f.to - f.from);
  std::string decoded;
  if (raw_) {
    decoded = Decode(text, f.from, !loose, f.to >= line_.size());
    text = decoded;
  }
  if (f.quoted) return std::string(text);
  std::string value;
  value.reserve(text.size());
  for (char c : text)
    if (c != '"') value += c;
  return value;
}

std::string FieldReader::FieldBytes(const Slice& f) const {
  std::string value;
  for (size_t i = f.from; i < f.to; ++i)
    if (f.quoted || line_[i] != '"') value += line_[i];
  return value;
}

std::string FieldReader::Text(const char* what) { return FieldText(Field(what), false); }

std::string FieldReader::LooseText(const char* what) { return FieldText(Field(what), true); }

int16_t FieldReader::Int16(const char* what) {
  Slice s = Field(what);
  double v = RoundHalfEven(Val(FieldBytes(s)));
  if (!(v >= INT16_MIN && v <= INT16_MAX))
    FailHere(std::string(what) + " " + FieldText(s, true) + " is outside -32768 to 32767");
  return static_cast<int16_t>(v);
}

uint8_t FieldReader::Byte(const char* what) {
  Slice s = Field(what);
  double v = RoundHalfEven(Val(FieldBytes(s)));
  if (!(v >= 0 && v <= 255)) FailHere(std::string(what) + " " + FieldText(s, true) + " is outside 0 to 255");
  return static_cast<uint8_t>(v);
}

int32_t FieldReader::WholeNumber(const char* what) {
  Slice s = Field(what);
  auto n = ReadNumber(FieldBytes(s));
  if (!n) FailHere(std::string(what) + " \"" + FieldText(s, true) + "\" is not a number");
  double v = RoundHalfEven(*n);
  if (!(v >= INT32_MIN && v <= INT32_MAX)) FailHere(std::string(what) + " " + FieldText(s, true) + " is too large");
  return static_cast<int32_t>(v);
}

std::string FieldReader::Line(const char* what) {
  inLine_ = false;
  if (!NextLine()) {
    ++lineNumber_;  // the line that is missing
    FailHere(std::string(what) + " missing: the file ends");
  }
  if (raw_) Decode(line_, 0, true);  // fails at the first bad byte
  return line_;
}

std::string FieldReader::MapLine(const char* what, size_t characters) {
  inLine_ = false;
  if (!NextLine()) {
    ++lineNumber_;
    FailHere(std::string(what) + " missing: the file ends");
  }
  if (!raw_) return line_;
  // Only the cells must decode: the first bad byte is a character of its
  // own, and it may stand past the last column.
  std::string_view before(line_.data(), badAt_);
  if (Utf8Length(Decode(before, 0, true)) < characters) Decode(line_, 0, true);
  return Decode(line_, 0, false);
}

std::string FieldReader::LooseLine(const char* what, size_t most) {
  inLine_ = false;
  if (!NextLine(most)) {
    ++lineNumber_;
    FailHere(std::string(what) + " missing: the file ends");
  }
  return raw_ ? Decode(line_, 0, false) : line_;
}

bool FieldReader::AtEnd() {
  if (inLine_ || cut_) return false;
  while (next_ >= bytes_.size()) {
    if (!Fill()) return !FileGoesOn();
  }
  return false;
}

MapRow::MapRow(const std::string& utf8) : text_(utf8) {
  ascii_ = IsAscii(utf8);
  if (!ascii_) {
    for (size_t i = 0; i < utf8.size(); ++i)
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts_.push_back(static_cast<uint32_t>(i));
  }
}

std::string_view MapRow::Pair(int32_t column) const {
  size_t first = static_cast<size_t>(column) * 2;
  if (ascii_) {
    if (first >= text_.size()) return {};
    return std::string_view(text_).substr(first, 2);
  }
  if (first >= starts_.size()) return {};
  size_t from = starts_[first];
  size_t to = first + 2 < starts_.size() ? starts_[first + 2] : text_.size();
  return std::string_view(text_).substr(from, to - from);
}

int16_t MapRow::Cell(int32_t column) const {
  const size_t first = static_cast<size_t>(column) * 2;
  if (ascii_ && first + 1 < text_.size()) {
    // The usual cell: two digits or blanks.
    const char a = text_[first], b = text_[first + 1];
    const bool da = a >= '0' && a <= '9', db = b >= '0' && b <= '9';
    if (da && db) return static_cast<int16_t>((a - '0') * 10 + (b - '0'));
    if (da && IsBlank(b)) return static_cast<int16_t>(a - '0');
    if (db && IsBlank(a)) return static_cast<int16_t>(b - '0');
    if (IsBlank(a) && IsBlank(b)) return 0;
  }
  std::string_view pair = Pair(column);
  if (pair.empty()) return 0;
  // The usual cells, digits and blanks, without the general reader.
  if (pair.size() <= 2) {
    int value = 0;
    bool simple = true;
    for (char c : pair) {
      if (c >= '0' && c <= '9')
        value = value * 10 + (c - '0');
      else if (!IsBlank(c))
        simple = false;
    }
    if (simple) return static_cast<int16_t>(value);
  }
  return ToInt16(Val(pair));
}

}  // namespace lv

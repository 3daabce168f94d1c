#include "content/field_reader.h"

#include <cmath>
#include <utility>

#include "base/checked.h"
#include "base/codepage.h"
#include "base/number.h"
#include "content/load_error.h"

namespace lv {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

FieldReader::FieldReader(std::string bytes, std::string codepage, std::string path)
    : bytes_(std::move(bytes)), codepage_(std::move(codepage)), path_(std::move(path)) {
  if (!IsKnownCodepage(codepage_)) throw LoadError(path_ + ": unknown code page " + codepage_);
  // Most code pages leave ASCII as it is; for those an all-ASCII line needs
  // no conversion.
  std::string probe;
  for (int c = 1; c < 0x80; ++c) probe += static_cast<char>(c);
  Converted r = TryDecodeToUtf8(probe, codepage_);
  asciiSafe_ = r.problem == Converted::Problem::kNone && r.text == probe;
}

void FieldReader::FailHere(const std::string& why) const {
  std::string where = path_;
  if (lineNumber_ > 0) {
    where += ':';
    where += std::to_string(lineNumber_);
  }
  where += ": ";
  where += why;
  throw LoadError(where);
}

bool FieldReader::NextLine() {
  if (next_ >= bytes_.size()) return false;
  size_t end = next_;
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
  std::string_view raw(bytes_.data() + next_, end - next_);
  next_ = end;
  if (next_ < bytes_.size()) {
    if (bytes_[next_] == '\r' && next_ + 1 < bytes_.size() && bytes_[next_ + 1] == '\n') ++next_;
    ++next_;
  }
  ++lineNumber_;

  bool ascii = true;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  line_.clear();
  pos_ = 0;
  if (ascii && asciiSafe_) {
    line_.assign(raw);
    return true;
  }
  Converted r = TryDecodeToUtf8(raw, codepage_);
  if (r.problem != Converted::Problem::kNone) {
    size_t column = r.at + 1;
    if (r.problem == Converted::Problem::kCutOff)
      FailHere("text cut off inside a character at byte " + std::to_string(column) + " (not " + codepage_ +
               "?)");
    FailHere("text not valid in " + codepage_ + " at byte " + std::to_string(column));
  }
  line_ = std::move(r.text);
  return true;
}

std::string FieldReader::Field(const char* what, bool* quoted) {
  if (!inLine_) {
    if (!NextLine()) FailHere(std::string("file ends before ") + what);
    inLine_ = true;
  }
  while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
  std::string value;
  *quoted = pos_ < line_.size() && line_[pos_] == '"';
  if (*quoted) {
    size_t close = line_.find('"', pos_ + 1);
    if (close == std::string::npos) close = line_.size();
    value = line_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close;
    while (pos_ < line_.size() && line_[pos_] != ',') ++pos_;  // ignored up to the separator
  } else {
    size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ',') ++pos_;
    size_t end = pos_;
    while (end > start && IsBlank(line_[end - 1])) --end;
    for (size_t i = start; i < end; ++i)
      if (line_[i] != '"') value += line_[i];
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
  return value;
}

std::string FieldReader::Text(const char* what) {
  bool quoted = false;
  return Field(what, &quoted);
}

double FieldReader::NumberOf(const std::string& field) const { return Val(field); }

int16_t FieldReader::Int16(const char* what) {
  bool quoted = false;
  std::string f = Field(what, &quoted);
  double v = RoundHalfEven(NumberOf(f));
  if (!(v >= INT16_MIN && v <= INT16_MAX))
    FailHere(std::string(what) + " " + f + " is outside -32768 to 32767");
  return static_cast<int16_t>(v);
}

uint8_t FieldReader::Byte(const char* what) {
  bool quoted = false;
  std::string f = Field(what, &quoted);
  double v = RoundHalfEven(NumberOf(f));
  if (!(v >= 0 && v <= 255)) FailHere(std::string(what) + " " + f + " is outside 0 to 255");
  return static_cast<uint8_t>(v);
}

int32_t FieldReader::WholeNumber(const char* what) {
  bool quoted = false;
  std::string f = Field(what, &quoted);
  auto n = ReadNumber(f);
  if (!n) FailHere(std::string(what) + " \"" + f + "\" is not a number");
  double v = RoundHalfEven(*n);
  if (!(v >= INT32_MIN && v <= INT32_MAX)) FailHere(std::string(what) + " " + f + " is too large");
  return static_cast<int32_t>(v);
}

std::string FieldReader::Line(const char* what) {
  inLine_ = false;
  if (!NextLine()) {
    ++lineNumber_;  // the line that is missing
    FailHere(std::string(what) + " missing: the file ends");
  }
  return line_;
}

MapRow::MapRow(const std::string& utf8) : text_(utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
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
  std::string_view pair = Pair(column);
  if (pair.empty()) return 0;
  return ToInt16(Val(pair));
}

}  // namespace lv

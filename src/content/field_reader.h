#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lv {

// Reads a game file the way the original's text input did: fields that end
// at a comma or the line's end (a group may span lines), quoted text
// fields, and whole lines for the map. Lines end in CR LF, a bare LF or a
// bare CR. Each line is decoded from the game's code page only when it is
// read, so bytes after the last part that is read are never looked at.
// Every failure is a LoadError naming the file and the line.
class FieldReader {
 public:
  FieldReader(std::string bytes, std::string codepage, std::string path);
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // A text field; `what` names it in the error when the file has ended.
  std::string Text(const char* what);
  // A number field: no number reads as 0; outside the type is a failure.
  int16_t Int16(const char* what);
  uint8_t Byte(const char* what);
  // The map's row count: a value that is not a number is a failure.
  int32_t WholeNumber(const char* what);
  // One whole line (the rest of a line that fields have begun is dropped
  // first). `what` names it in the error when the file has ended.
  std::string Line(const char* what);
  // Drops what is left of a line that fields have begun.
  void EndLine() { inLine_ = false; }
  // No more lines (a begun line counts as read).
  bool AtEnd() const { return !inLine_ && next_ >= bytes_.size(); }
  // Line number (from 1) of the line read last; 0 before any.
  int32_t LineNumber() const { return lineNumber_; }
  const std::string& Path() const { return path_; }

  [[noreturn]] void FailHere(const std::string& why) const;

 private:
  // Makes the next line current; false at the end of the file.
  bool NextLine();
  // The raw text of the next field (quotes resolved), positioned after its
  // separator.
  std::string Field(const char* what, bool* quoted);
  double NumberOf(const std::string& field) const;

  std::string bytes_;
  std::string codepage_;
  std::string path_;
  bool asciiSafe_ = false;  // the code page maps ASCII to itself
  size_t next_ = 0;        // byte offset of the next raw line
  std::string line_;       // the current line, decoded to UTF-8
  size_t pos_ = 0;         // position inside line_
  bool inLine_ = false;    // line_ has been begun by fields
  int32_t lineNumber_ = 0;
};

// Takes the map cell of column c from a decoded row line: characters 2c and
// 2c + 1 (from 0) read as a number, none reading as 0.
class MapRow {
 public:
  explicit MapRow(const std::string& utf8);
  // Fails (a plain Failure) when the number does not fit 16 bits.
  int16_t Cell(int32_t column) const;
  // The line's length in characters, the unit the cells are counted in.
  size_t Characters() const { return ascii_ ? text_.size() : starts_.size(); }

 private:
  std::string_view Pair(int32_t column) const;
  const std::string& text_;
  bool ascii_ = true;
  std::basic_string<uint32_t> starts_;  // byte offset of every character, when not ASCII
};

}  // namespace lv

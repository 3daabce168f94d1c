// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lv {

class BoundedFile;

// Reads a game file the way the original's text input did: fields that end
// at a comma or the line's end (a group may span lines), quoted text
// fields, and whole lines for the map. Lines end in CR LF, a bare LF or a
// bare CR. The file is read in pieces as its lines are needed, so nothing
// after the last part that is read is read at all, and it is decoded from
// the game's code page only where a text is used: a title or a file name
// that is not valid there fails with its byte offset, while text that
// names nothing (a note, what follows the last map column, the markers)
// loads whatever its bytes. Every problem is a GameFileDamage naming the
// file and the line (content/load_error.h), which the reader's caller
// turns into its Result.
class FieldReader {
 public:
  // Over the whole file in memory.
  FieldReader(std::string bytes, std::string codepage, std::string path);
  // Over a file that is read as the reading goes, up to the file's bound;
  // needing a line beyond the bound is a failure.
  FieldReader(BoundedFile& file, std::string codepage, std::string path);
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // A text field; `what` names it in the error when the file has ended.
  std::string Text(const char* what);
  // A text field that names nothing: never a decoding failure (what does not
  // decode reads as U+FFFD).
  std::string LooseText(const char* what);
  // A number field: no number reads as 0; outside the type is a failure.
  int16_t Int16(const char* what);
  uint8_t Byte(const char* what);
  // The map's row count: a value that is not a number is a failure.
  int32_t WholeNumber(const char* what);
  // One whole line (the rest of a line that fields have begun is dropped
  // first). `what` names it in the error when the file has ended.
  std::string Line(const char* what);
  // A map row: only its first `characters` characters must decode; what
  // follows them reads as U+FFFD where it does not.
  std::string MapLine(const char* what, size_t characters);
  // A line that names nothing, decoded as LooseText is; of a longer line
  // only the first `most` bytes are read, and nothing after it can be.
  std::string LooseLine(const char* what, size_t most = std::string::npos);
  // Drops what is left of a line that fields have begun.
  void EndLine() { inLine_ = false; }
  // No more lines (a begun line counts as read).
  bool AtEnd();
  // Line number (from 1) of the line read last; 0 before any.
  int32_t LineNumber() const { return lineNumber_; }
  const std::string& Path() const { return path_; }

  // The problem `why` at the line read last.
  FileProblem ProblemHere(const std::string& why) const;
  [[noreturn]] void FailHere(const std::string& why) const;

 private:
  struct Slice {
    size_t from = 0, to = 0;  // byte range of the field in line_
    bool quoted = false;
  };
  // Reads more of the file into bytes_; false at its end or its bound.
  bool Fill();
  // The file holds more than its bound.
  bool FileGoesOn();
  // A read error of the file: the load's problem, without a line.
  [[noreturn]] void FailReading(const FileProblem& problem) const;
  // Makes the next line current; false at the end of the file. A line
  // longer than `most` bytes is cut there, unread beyond.
  bool NextLine(size_t most = std::string::npos);
  // Ends a line that was not read because it lies past the bound.
  [[noreturn]] void FailPastBound() const;
  // The next field of the current line, positioned after its separator.
  Slice Field(const char* what);
  // The field's text: decoded (strictly, or loosely), quotes removed.
  std::string FieldText(const Slice& f, bool loose);
  // The field with the quotes of an unquoted field dropped, undecoded (for
  // numbers, which are ASCII in every code page read here).
  std::string FieldBytes(const Slice& f) const;
  // Decodes raw bytes; strict: fails naming byte `offset` + the bad one.
  // `endsLine`: the bytes end where the line ends.
  std::string Decode(std::string_view raw, size_t offset, bool strict, bool endsLine = true);

  std::string bytes_;
  BoundedFile* file_ = nullptr;
  std::string codepage_;
  std::string path_;
  bool asciiSafe_ = false;  // the code page maps ASCII to itself
  size_t next_ = 0;         // byte offset of the next raw line in bytes_
  std::string line_;        // the current line: UTF-8, or its raw bytes
  bool raw_ = false;        // line_ holds raw bytes that did not all decode
  size_t badAt_ = 0;        // in a raw line, the offset where decoding failed
  size_t pos_ = 0;          // position inside line_
  bool inLine_ = false;     // line_ has been begun by fields
  bool cut_ = false;        // a line was cut: where the next one begins is unknown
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

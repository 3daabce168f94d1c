// SPDX-License-Identifier: MIT
#include "support/json.h"

#include <cstdlib>

namespace lvtest {

namespace {

// Reads one JSON text by recursive descent into a tree of Json values. Value picks the kind from
// the first character and calls itself for members and items, while Str and Expect consume strings
// and punctuation. They share the cursor i, which only moves forward. Json::Parse starts the walk
// and then accepts nothing but whitespace up to the end.
struct Parser {
  const std::string& s;
  size_t i = 0;
  void Ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  [[noreturn]] void Bad(const char* what) {
    throw std::runtime_error(std::string("bad JSON (") + what + ") at " + std::to_string(i) + ": " + s);
  }
  void Expect(char c) {
    Ws();
    if (i >= s.size() || s[i] != c) Bad("expected char");
    ++i;
  }
  std::string Str() {
    Expect('"');
    std::string out;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c == '\\') {
        // at() throws std::out_of_range when the text ends right after the backslash.
        char e = s.at(i++);
        switch (e) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            // Four hex digits become one to three UTF-8 bytes: 00E9 is stored as C3 A9.
            unsigned v = std::stoul(s.substr(i, 4), nullptr, 16);
            i += 4;
            if (v < 0x80) out += static_cast<char>(v);
            else if (v < 0x800) { out += static_cast<char>(0xC0 | (v >> 6)); out += static_cast<char>(0x80 | (v & 63)); }
            else { out += static_cast<char>(0xE0 | (v >> 12)); out += static_cast<char>(0x80 | ((v >> 6) & 63)); out += static_cast<char>(0x80 | (v & 63)); }
            break;
          }
          default: out += e;
        }
      } else {
        out += c;
      }
    }
    if (i >= s.size()) Bad("unterminated string");
    ++i;
    return out;
  }
  Json Value() {
    Ws();
    if (i >= s.size()) Bad("end");
    Json j;
    char c = s[i];
    if (c == '{') {
      j.kind = Json::Object;
      ++i;
      Ws();
      // At the end of the text s[i] reads as a null character, so a cut-off object falls through
      // to Str and fails there.
      if (s[i] == '}') { ++i; return j; }
      for (;;) {
        std::string k = Str();
        Expect(':');
        // A repeated key appears twice in order, but fields keeps just its last value.
        j.order.push_back(k);
        j.fields[k] = Value();
        Ws();
        if (s[i] == ',') { ++i; continue; }
        Expect('}');
        return j;
      }
    }
    if (c == '[') {
      j.kind = Json::Array;
      ++i;
      Ws();
      if (s[i] == ']') { ++i; return j; }
      for (;;) {
        j.items.push_back(Value());
        Ws();
        if (s[i] == ',') { ++i; continue; }
        Expect(']');
        return j;
      }
    }
    if (c == '"') {
      j.kind = Json::String;
      j.text = Str();
      return j;
    }
    if (s.compare(i, 4, "null") == 0) { i += 4; return j; }
    if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0) Bad("booleans are never written");
    char* end = nullptr;
    j.kind = Json::Number;
    j.number = std::strtod(s.c_str() + i, &end);
    if (end == s.c_str() + i) Bad("value");
    // The spelling is kept beside the value, so a test can tell 10 from 10.0.
    j.text = s.substr(i, end - (s.c_str() + i));
    i = end - s.c_str();
    return j;
  }
};

}  // namespace

Json Json::Parse(const std::string& s) {
  Parser p{s};
  Json j = p.Value();
  p.Ws();
  if (p.i != s.size()) p.Bad("trailing text");
  return j;
}

}  // namespace lvtest

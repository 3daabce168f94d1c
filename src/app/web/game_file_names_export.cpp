// SPDX-License-Identifier: MIT
// The page asks the player's own reader which files a game file names, to
// fetch a game by its address (web/address.js): the program's only reader
// of the game format, called before the program starts.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "content/game_file_names.h"

// The names, one a line, with "/" for "\" (the page asks for them by
// address). The page frees the text (free).
extern "C" EMSCRIPTEN_KEEPALIVE char* lv_game_file_names(const char* path) {
  lv::GameFileNames n = lv::ReadGameFileNames(path);
  std::string out;
  for (const auto& f : n.files) {
    std::string name = f.name;
    for (char& c : name)
      if (c == '\\') c = '/';
    out += name;
    out += '\n';
  }
  char* text = static_cast<char*>(std::malloc(out.size() + 1));
  if (text) std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

// SPDX-License-Identifier: MIT
// leapvista-game-title FILE: the title of a game file, read by the
// player's own reader, as hex bytes in the game's code page (CP932) on one
// line, for the site build's list of games. A file whose title cannot be
// read is said on stderr, with status 1.
#include <cstdio>
#include <string>

#include "base/codepage.h"
#include "content/game_file_names.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: leapvista-game-title FILE\n");
    return 2;
  }
  lv::GameFileNames n = lv::ReadGameFileNames(argv[1]);
  if (n.title.empty() && !n.read) {
    std::fprintf(stderr, "%s\n", n.read.problem().Line().c_str());
    return 1;
  }
  std::string bytes = lv::EncodeFromUtf8(n.title, "CP932");
  for (unsigned char c : bytes) std::printf("%02x", c);
  std::printf("\n");
  return 0;
}

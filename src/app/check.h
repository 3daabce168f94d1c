// SPDX-License-Identifier: MIT
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace lv {

// Checks a game file and every file it names without playing it: prints
// each error and warning on `out` as "PATH:LINE: error: what" (no ":LINE"
// where no line applies) and returns 1 when there was an error, else 0.
// Opens no window, plays nothing and writes no file.
int CheckGame(const std::string& path, const std::string& codepage, FILE* out);

// Checks each game file in turn, as above: 1 when any has an error.
int CheckGames(const std::vector<std::string>& paths, const std::string& codepage, FILE* out);

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "content/game_file_names.h"

#include <memory>

#include "base/files.h"
#include "base/paths.h"
#include "content/field_reader.h"
#include "content/load_error.h"
#include "content/load_game.h"
#include "content/read_game_file.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace lv {

GameFileNames ReadGameFileNames(const std::string& path, const std::string& codepage) {
  GameFileNames out;
  Platform platform;
  auto game = std::make_unique<Game>(platform);
  game->env.codepage = codepage;
  LoadRecord record;
  Result<std::unique_ptr<BoundedFile>> source = BoundedFile::Open(ResolveGameFile(path), kGameFileLimit);
  if (!source) {
    out.read = FileProblem{path, "cannot read the game file: " + source.problem().reason};
  } else {
    try {
      FieldReader in(*source.value(), codepage, path);
      auto rows = ReadGameFile(*game, in, &record);
      if (!rows) out.read = rows.problem();
    } catch (const GameFileDamage& damage) {  // a code page the reader does not know
      out.read = damage.problem;
    }
  }
  out.title = game->state.GameTitle;
  for (const auto& n : record.names) {
    // Neither an empty name nor the tune that stands for none names a file.
    if (n.name.empty() || (n.what == "the music file" && NamesNoTune(n.name))) continue;
    out.files.push_back({n.what, n.name});
  }
  return out;
}

}  // namespace lv

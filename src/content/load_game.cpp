#include "content/load_game.h"

namespace lv {

// Built by the game-file work; until then no game loads.
void LoadGame(Game&, const std::string&) {}
std::string ChooseGameFile(Game&) { return {}; }
void DrawMapTile(Game&, int16_t) {}

}  // namespace lv

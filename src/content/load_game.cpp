#include "content/load_game.h"

namespace lv {

// Built by the game-file work; until then no game loads.
void LoadGame(Game&, const std::string&) {}
std::string ChooseGameFile(Game&) { return {}; }

}  // namespace lv

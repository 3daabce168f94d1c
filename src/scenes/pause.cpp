#include "scenes/scenes.h"

namespace lv {

void PauseLoop(Game&) {}

}  // namespace lv

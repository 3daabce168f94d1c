#include "scenes/scenes.h"

namespace lv {

void TitleLoop(Game&) {}

}  // namespace lv

#include "scenes/scenes.h"

namespace lv {

void EndLoop(Game&) {}

}  // namespace lv

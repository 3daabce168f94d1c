#include "scenes/scenes.h"

namespace lv {

void OptionLoop(Game&) {}

}  // namespace lv

#include "scenes/scenes.h"

namespace lv {

void PlayLoop(Game&) {}

}  // namespace lv

#include "services/draw.h"

#include "shell/form.h"

namespace lv {

// Placeholders until the drawing work lands.
int16_t SheetCellForCode(int16_t code) {
  switch (code) {
    case 0: case 1: case 4: case 5: return 11;
    case 2: return 12;
    case 3: return 13;
    case 6: return 14;
    default: return Add16(code, 5);
  }
}
void SizeLevelSurfaces(Game& game, int32_t w, int32_t h) {
  game.form.Picture1.Resize(w - 4, h - 4);
  game.form.Picture2.Resize(w - 4, h - 4);
}
void DrawMapTile(Game&, int16_t) {}
void BeginMenuView(Game&) {}
void RefreshView(Game&) {}
void DrawSkinPart(Game&, uint8_t) {}
void DrawMasked(Game&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawActors(Game&) {}
void PrintText(Game&, int16_t, int16_t, uint8_t, int32_t, const std::string&) {}
void PrintOutlined(Game&, int16_t, int16_t, uint8_t, int32_t, int32_t, const std::string&) {}
void PresentMenu(Game& game) { PresentView(game, 0, 0); }
void PresentFollow(Game& game) {
  PresentView(game, Sub16(game.state.PlayerX, 96), Sub16(game.state.PlayerY, 96));
}

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "services/draw.h"

#include <algorithm>
#include <array>
#include <vector>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "base/checked.h"
#include "base/codepage.h"
#include "base/usage_error.h"
#include "gfx/level_picture.h"
#include "shell/cells.h"
#include "shell/form.h"

namespace lv {

namespace {

}  // namespace

int16_t SheetCellForCode(int16_t code) {
  switch (code) {
    case kCellEmpty: case kCellStart: case kCellFlyer: case kCellWalker: return sheet::kTileEmpty;
    case kCellWall: return sheet::kTileWall;
    case kCellHazard: return sheet::kTileHazard;
    case kCellGoal: return sheet::kTileGoal;
    default: return Add16(code, 5);  // decorations
  }
}

void SizeLevelSurfaces(Game& game, int32_t outerWidth, int32_t outerHeight) {
  if (game.form.fullSizeLevel) {
    SizeLevelSurfacesFullSize(game, outerWidth, outerHeight);
    return;
  }
  const int w = std::max<int32_t>(0, outerWidth - 4), h = std::max<int32_t>(0, outerHeight - 4);
  Form1& f = game.form;
  auto level = std::make_shared<LevelImage>(w, h, kLevelBackground);
  LevelRows& levelPicture = f.Picture2.Become<LevelRows>();
  levelPicture.SetArea(w, h, kLevelBackground);
  levelPicture.SetLevel(level);
  // The view buffer covers the level and the menus' square at (0, 0),
  // whatever the level's size; a tile it has to let go of is kept as its
  // differences from the level. A walk across the largest level draws
  // about 40 MB of tiles: with the defaults the whole process stays under
  // 64 MB.
  TiledView& view = f.Picture1.Become<TiledView>();
  view.SetArea(w, h, 0);
  view.SetTiled(std::max(w, sheet::kView), std::max(h, sheet::kView), 0, level, w, h, f.viewTileBytes,
                f.viewPackedBytes);
}

void SizeLevelSurfacesFullSize(Game& game, int32_t outerWidth, int32_t outerHeight) {
  const int w = std::max<int32_t>(0, outerWidth - 4), h = std::max<int32_t>(0, outerHeight - 4);
  const int64_t pixels = int64_t{std::max(w, sheet::kView)} * std::max(h, sheet::kView);
  if (pixels > kFullViewPixels)
    throw UsageError("--full-view: a level of " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels is too large for the full-size view buffer (at most " +
                     std::to_string(kFullViewPixels) + " pixels, 1 GiB)");
  FullView& view = game.form.Picture1.Become<FullView>();
  view.SetArea(w, h, 0);
  view.MoveStorageWindow(0, 0, std::max(w, sheet::kView), std::max(h, sheet::kView), true);
  game.form.Picture2.Become<LevelBitmap>().Resize(w, h, kLevelBackground);
}

void DrawMapTile(Game& game, int16_t tile) {
  const GameState& s = game.state;
  const int16_t sx = Mul16(tile, sheet::kCell);
  const int16_t dx = Mul16(s.TileCol, sheet::kCell), dy = Mul16(s.TileRow, sheet::kCell);
  // dx and dy are whole cells, so the square lands on exactly one cell.
  game.form.Picture2.Visit([&](LevelPicture auto& level) { level.PutCell(dx, dy, game.form.Picture3, sx); });
}

void BeginMenuView(Game& game) {
  game.form.Picture1.Visit([](ViewBuffer auto& view) { view.Reach(0, 0, sheet::kView, sheet::kView); });
}

void RefreshView(Game& game) {
  const GameState& s = game.state;
  const int16_t cx = Sub16(s.PlayerX, sheet::kViewOffset), cy = Sub16(s.PlayerY, sheet::kViewOffset);
  const uint64_t key = game.form.Picture2.Visit([](const LevelPicture auto& level) { return level.Changes(); });
  game.form.Picture1.Visit([&](ViewBuffer auto& view) {
    view.RefreshFrom(cx, cy, sheet::kView, sheet::kView, game.form.Picture2, key);
  });
}

void DrawSkinPart(Game& game, uint8_t index) {
  const SkinPart& p = game.state.SkinParts[index];
  BitBlt(game.form.Picture1, p.DstX, p.DstY, p.Width, p.Height, game.form.Picture3, p.SrcX, p.SrcY,
         RasterOp::SrcCopy);
}

namespace {

// The sheet's sprites with their masks as runs (MaskedSprite), made once
// per sheet. (The view only ever holds 24-bit colours, so a white mask's
// clearing of the top byte changes nothing.) Shared, as the view buffer's
// records keep the sprites they have not drawn yet.
using SpriteShape = MaskedSprite;

struct SpriteCache {
  uint64_t sheetVersion = 0;
  std::vector<std::shared_ptr<SpriteShape>> shapes;
  const std::shared_ptr<SpriteShape>* last = nullptr;
};

const std::shared_ptr<SpriteShape>& ShapeFor(const Surface& sheetPicture, int32_t sx, int32_t sy, int32_t mx,
                                             int32_t my) {
  static thread_local SpriteCache cache;
  static thread_local std::array<int32_t, 4> lastKey;
  if (cache.sheetVersion != sheetPicture.Version()) {
    cache.shapes.clear();
    cache.last = nullptr;
    cache.sheetVersion = sheetPicture.Version();
  }
  const std::array<int32_t, 4> key{sx, sy, mx, my};
  if (cache.last && lastKey == key) return *cache.last;
  static thread_local std::vector<std::array<int32_t, 4>> keys;
  if (cache.shapes.empty()) keys.clear();
  for (size_t i = 0; i < cache.shapes.size(); ++i)
    if (keys[i] == key) {
      lastKey = key;
      return *(cache.last = &cache.shapes[i]);
    }
  auto shape = std::make_shared<SpriteShape>();
  SpriteShape& sh = *shape;
  constexpr int n = sheet::kCell;
  sh.top = n;
  for (int r = 0; r < n; ++r) {
    sheetPicture.ReadRow(sx, sy + r, n, &sh.sprite[r * n]);
    sheetPicture.ReadRow(mx, my + r, n, &sh.mask[r * n]);
    sh.rowStart[r] = static_cast<uint16_t>(sh.runs.size());
    sh.copyBits[r] = 0;
    for (int c = 0; c < n;) {
      auto kindAt = [&](int i) {
        const Color mi = sh.mask[r * n + i], pi = sh.sprite[r * n + i];
        if ((mi | 0xFF000000u) == 0xFFFFFFFFu && pi == 0) return -1;  // unchanged
        return mi == 0 ? int{SpriteShape::kCopy} : int{SpriteShape::kMix};
      };
      const int kind = kindAt(c);
      int e = c + 1;
      while (e < n && kindAt(e) == kind) ++e;
      if (kind >= 0)
        sh.runs.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(e), static_cast<SpriteShape::Kind>(kind)});
      if (kind == SpriteShape::kCopy) sh.copyBits[r] |= static_cast<uint32_t>(((uint64_t{1} << (e - c)) - 1) << c);
      if (kind == SpriteShape::kMix) sh.mixes = true;
      c = e;
    }
    if (sh.runs.size() > sh.rowStart[r]) {
      sh.top = std::min(sh.top, r);
      sh.bottom = r + 1;
    }
  }
  sh.rowStart[n] = static_cast<uint16_t>(sh.runs.size());
  cache.shapes.push_back(std::move(shape));
  keys.push_back(key);
  lastKey = key;
  return *(cache.last = &cache.shapes.back());
}

// n pixels from `from` to `to` (n <= 32), inline: sprite runs are short, and
// a library call per run cost more than the copy. (GCC would turn the loop
// back into that call; the drawing functions below share the setting so
// that they inline each other.)
#if defined(__GNUC__) && !defined(__clang__)
#define LV_INLINE_COPIES [[gnu::optimize("no-tree-loop-distribute-patterns")]]
#else
#define LV_INLINE_COPIES
#endif
LV_INLINE_COPIES inline void CopyShort(Color* __restrict to, const Color* __restrict from, int n) {
  if (n >= 4) {
    // Blocks of four, the last one ending at n (it may overlap the one
    // before; both write the same pixels).
    int i = 0;
    for (; i + 4 < n; i += 4) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 4, from + n - 4, 16);
    return;
  }
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

// Row r of the sprite, columns [c0, c1) of it, onto d (column c0).
LV_INLINE_COPIES inline void MaskedRow(const SpriteShape& sh, Color* __restrict d, int r, int c0, int c1) {
  const Color* __restrict sp = &sh.sprite[r * sheet::kCell];
  const Color* __restrict mp = &sh.mask[r * sheet::kCell];
  Color* __restrict out = d - c0;
  for (int k = sh.rowStart[r]; k < sh.rowStart[r + 1]; ++k) {
    const SpriteShape::Run& run = sh.runs[static_cast<size_t>(k)];
    const int a = std::max<int>(run.x0, c0), b = std::min<int>(run.x1, c1);
    if (run.kind == SpriteShape::kCopy) {
      if (a < b) CopyShort(out + a, sp + a, b - a);
    } else {
      for (int i = a; i < b; ++i) out[i] = (out[i] & mp[i]) ^ sp[i];
    }
  }
}

}  // namespace

LV_INLINE_COPIES void DrawMasked(Game& game, int32_t x, int32_t y, int32_t spriteX, int32_t spriteY, int32_t maskX,
                                 int32_t maskY) {
  Canvas& view = game.form.Picture1;
  const Surface& sheetPicture = game.form.Picture3;
  // The reference layout draws the plain way: tests hold the fast path to it.
  if (&view == &sheetPicture || game.form.fullSizeLevel) {
    BitBlt(view, x, y, sheet::kCell, sheet::kCell, sheetPicture, maskX, maskY, RasterOp::SrcAnd);
    BitBlt(view, x, y, sheet::kCell, sheet::kCell, sheetPicture, spriteX, spriteY, RasterOp::SrcInvert);
    return;
  }
  const std::shared_ptr<SpriteShape>& shape = ShapeFor(sheetPicture, spriteX, spriteY, maskX, maskY);
  const SpriteShape& sh = *shape;
  if (sh.top >= sh.bottom) return;
  const int64_t top = int64_t{y} + sh.top;
  if (top > INT32_MAX || x > INT32_MAX - sheet::kCell) return;
  const int rows = sh.bottom - sh.top;
  // Wholly in the stored window, the usual case: no clipping, no tiles.
  if (Color* d = view.StoredRect(x, static_cast<int>(top), sheet::kCell, rows)) {
    const size_t stride = static_cast<size_t>(view.StoreW());
    for (int r = sh.top; r < sh.bottom; ++r, d += stride) MaskedRow(sh, d, r, 0, sheet::kCell);
    return;
  }
  // Elsewhere (off the view, where every actor is drawn too: the buffer
  // keeps it) as the kind of view buffer draws or records it.
  game.form.Picture1.Visit([&](ViewBuffer auto& v) {
    v.DrawSprite(x, y, shape, [&](Color* d, int r, int c0, int c1) { MaskedRow(sh, d, r, c0, c1); });
  });
}

void DrawActors(Game& game) {
  const GameState& s = game.state;
  const int16_t lastWalker = s.LastWalker;
  for (int32_t i = 0; i <= lastWalker; ++i) {
    const int16_t state = s.WalkerState[i];
    if (state == 1) {
      const int16_t x = Add16(sheet::kWalker * sheet::kCell, Mul16(sheet::kCell, s.WalkerFacing[i]));
      DrawMasked(game, s.WalkerX[i], s.WalkerY[i], x, 0, x, sheet::kMaskY);
    }
    if (state == 2) {
      constexpr int32_t x = sheet::kWalkerStomped * sheet::kCell;
      DrawMasked(game, s.WalkerX[i], s.WalkerY[i], x, 0, x, sheet::kMaskY);
    }
  }
  const int16_t lastFlyer = s.LastFlyer;
  for (int32_t i = 0; i <= lastFlyer; ++i) {
    if (s.FlyerAlive[i] == 1) {
      constexpr int32_t x = sheet::kFlyer * sheet::kCell;
      DrawMasked(game, s.FlyerX[i], s.FlyerY[i], x, 0, x, sheet::kMaskY);
    }
  }
  const int16_t hero = Mul16(sheet::kCell, s.PlayerFrame);
  DrawMasked(game, s.PlayerX, s.PlayerY, hero, 0, hero, sheet::kMaskY);
}

void PrintText(Game& game, int16_t x, int16_t y, uint8_t size, int32_t color, const std::string& text) {
  TextRenderer* renderer = game.platform.text.get();
  if (!renderer) return;
  Canvas& view = game.form.Picture1;
  // The text draws only into what is stored: bring every part of it there.
  int box[4];
  if (!renderer->Bounds(x, y, size, text, box)) {
    // A wide guess: no glyph is wider than two ems.
    int64_t glyphs = 1 + static_cast<int64_t>(Utf8Length(text));
    box[0] = x - size;
    box[1] = y - size;
    box[2] = static_cast<int>(std::min<int64_t>(x + 2 * size * glyphs, INT32_MAX));
    box[3] = y + 3 * size;
  }
  game.form.Picture1.Visit([&](ViewBuffer auto& v) {
    v.ForEachReached(box[0], box[1], box[2] - box[0], box[3] - box[1], Surface::Access::Write,
                     [&](int, int, int, int) { renderer->Print(view, x, y, size, static_cast<Color>(color), text); });
  });
}

void PrintOutlined(Game& game, int16_t x, int16_t y, uint8_t size, int32_t outline, int32_t color,
                   const std::string& text) {
  // In one pass when the renderer can, but for the full-size reference
  // (which draws the five prints: tests hold one to the other), and no
  // neighbour's coordinate leaves 16 bits (then the prints up to the
  // failing one must happen first).
  TextRenderer* renderer = game.platform.text.get();
  Canvas& view = game.form.Picture1;
  int box[4];
  if (renderer && !game.form.fullSizeLevel && x > INT16_MIN && x < INT16_MAX && y > INT16_MIN && y < INT16_MAX &&
      renderer->Bounds(x, y, size, text, box)) {
    bool done = true;
    game.form.Picture1.Visit([&](ViewBuffer auto& v) {
      v.ForEachReached(box[0] - 1, box[1] - 1, box[2] - box[0] + 2, box[3] - box[1] + 2, Surface::Access::Write,
                       [&](int, int, int, int) {
                         done = done && renderer->PrintOutlined(view, x, y, size, static_cast<Color>(outline),
                                                                static_cast<Color>(color), text);
                       });
    });
    if (done) return;
  }
  PrintText(game, x, Sub16(y, 1), size, outline, text);
  PrintText(game, Sub16(x, 1), y, size, outline, text);
  PrintText(game, x, Add16(y, 1), size, outline, text);
  PrintText(game, Add16(x, 1), y, size, outline, text);
  PrintText(game, x, y, size, color, text);
}

void PresentMenu(Game& game) { PresentView(game, 0, 0); }

void PresentFollow(Game& game) {
  PresentView(game, Sub16(game.state.PlayerX, sheet::kViewOffset), Sub16(game.state.PlayerY, sheet::kViewOffset));
}

}  // namespace lv

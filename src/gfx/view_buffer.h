// SPDX-License-Identifier: MIT
#pragma once
// The view buffer's one interface: what the scenes' drawing asks of it,
// whichever kind holds it. The tiled view (bounded memory) and the
// full-size view (every pixel stored; also the plain bitmap before a
// level) both have these calls; the form's slot picks the kind, and
// callers reach it through ViewSlot::Visit with code that does not ask
// which kind it is.
#include <cstdint>
#include <memory>

#include "gfx/full_view.h"
#include "gfx/masked_sprite.h"
#include "gfx/surface_slot.h"
#include "gfx/tiled_view.h"

namespace lv {

template <class V>
concept ViewBuffer = requires(V& v, const Canvas& from, const std::shared_ptr<const MaskedSprite>& sprite) {
  // The rectangle comes where drawing lands at once (the menus' square).
  v.Reach(0, 0, 1, 1);
  // f(x, y, w, h) for pieces of the rectangle, each reached first.
  v.ForEachReached(0, 0, 1, 1, Canvas::Access::Write, [](int, int, int, int) {});
  // The rectangle restored from the same place of `from`.
  v.RefreshFrom(0, 0, 1, 1, from, uint64_t{0});
  // A masked sprite, its rows drawn by the given function, or recorded.
  v.DrawSprite(0, 0, sprite, [](Color*, int, int, int) {});
};

static_assert(ViewBuffer<TiledView> && ViewBuffer<FullView>);

using ViewSlot = SurfaceSlot<FullView, TiledView>;

}  // namespace lv

// SPDX-License-Identifier: MIT
// The slot the form keeps its view buffer and level image in: it reads as
// the surface it holds, through every copy and move the load's backup makes.
#include "gfx/surface_slot.h"
#include "gfx/view_buffer.h"

#include <gtest/gtest.h>

#include <optional>

#include "gfx/full_view.h"
#include "gfx/row_surface.h"
#include "gfx/tiled_view.h"

using lv::Color;
using lv::Surface;
using lv::TiledView;

namespace {

using lv::ViewSlot;

// A tiled view of 2000 x 2000 with a mark far from its window's first place.
void MakeTiled(ViewSlot& slot) {
  TiledView& v = slot.Become<TiledView>();
  v.SetArea(2000, 2000);
  v.SetTiled(2000, 2000, 0x010101, nullptr, 0, 0, size_t{8} << 20, size_t{8} << 20);
  lv::FillBox(slot, 1500, 1500, 1509, 1509, 0xABCDEF);
  lv::FillBox(slot, 0, 0, 9, 9, 0x123456);  // the window back at the corner
}

}  // namespace

TEST(SurfaceSlot, BecomingAnotherKindKeepsTheFillColourAndDropsThePixels) {
  ViewSlot slot;
  slot.Become<lv::FullView>().Resize(224, 224, 0x111111);
  slot->fillColor = 0x646464;
  EXPECT_EQ(slot.As<TiledView>(), nullptr);
  MakeTiled(slot);
  ASSERT_NE(slot.As<TiledView>(), nullptr);
  EXPECT_EQ(slot.As<lv::FullView>(), nullptr);
  EXPECT_EQ(&*slot, static_cast<lv::Canvas*>(slot.As<TiledView>()));
  EXPECT_EQ(slot->fillColor, 0x646464u);
  EXPECT_EQ(slot->Get(100, 100), 0x010101u) << "never drawn: the initial colour";
  lv::FullView& full = slot.Become<lv::FullView>();
  EXPECT_EQ(slot.As<TiledView>(), nullptr);
  EXPECT_EQ(&*slot, static_cast<lv::Canvas*>(&full));
  EXPECT_EQ(slot->fillColor, 0x646464u);
}

TEST(SurfaceSlot, CopiesAndMovesReadTheirOwnSurface) {
  ViewSlot slot;
  MakeTiled(slot);
  // A copy holds its own tiles: drawing over the original leaves it.
  ViewSlot copy = slot;
  lv::FillBox(slot, 0, 0, 1999, 1999, 7);
  EXPECT_EQ(copy->Get(1505, 1505), 0xABCDEFu);
  EXPECT_EQ(copy->Get(5, 5), 0x123456u);
  EXPECT_EQ(slot->Get(1505, 1505), 7u);
  // What the load's backup does: the slot moved out, a fresh one in its
  // place, then the old one moved back.
  std::optional<ViewSlot> kept = std::move(copy);
  copy = ViewSlot();
  EXPECT_EQ(copy.As<TiledView>(), nullptr);
  EXPECT_EQ(copy->Width(), 0);
  copy = std::move(*kept);
  ASSERT_NE(copy.As<TiledView>(), nullptr);
  EXPECT_EQ(&*copy, static_cast<lv::Canvas*>(copy.As<TiledView>()));
  EXPECT_EQ(copy->Get(1505, 1505), 0xABCDEFu);
  lv::FillBox(copy, 1700, 1700, 1700, 1700, 9);
  EXPECT_EQ(copy->Get(1700, 1700), 9u);
  // Assigned over a slot of another kind.
  ViewSlot other;
  other.Become<lv::FullView>();
  other = copy;
  ASSERT_NE(other.As<TiledView>(), nullptr);
  EXPECT_EQ(other->Get(1700, 1700), 9u);
}

// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "gfx/row_source.h"
#include "gfx/surface.h"

namespace lv {

// A surface that stores nothing: every row is composed on demand by its
// source (the level image, a pure function of the map and the sheet).
// Writes are dropped; reads outside the drawing area are black.
class RowSurface : public Canvas {
 public:
  RowSurface() : Canvas(Layout::kRows) {}
  RowSurface(const RowSurface& o) : Canvas(o, Derived{}), source_(o.source_) {}
  RowSurface(RowSurface&& o) noexcept : Canvas(std::move(o), Derived{}), source_(std::move(o.source_)) {}
  RowSurface& operator=(const RowSurface& o) {
    if (this != &o) *this = RowSurface(o);
    return *this;
  }
  RowSurface& operator=(RowSurface&& o) noexcept {
    MoveFrom(o);
    source_ = std::move(o.source_);
    return *this;
  }

  // New drawing area with no source yet (reads black).
  void SetArea(int width, int height, Color background = 0) {
    Canvas::SetArea(width, height, background, Layout::kRows);
  }
  void SetSource(std::shared_ptr<RowSource> source) {
    Changed();
    source_ = std::move(source);
  }
  RowSource* Source() const { return source_.get(); }

 private:
  friend class Canvas;
  std::shared_ptr<RowSource> source_;
};

}  // namespace lv

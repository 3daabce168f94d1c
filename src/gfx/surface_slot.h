// SPDX-License-Identifier: MIT
#pragma once
#include <utility>
#include <variant>

#include "gfx/surface.h"

namespace lv {

// A picture of the form whose kind is chosen at run time (the view buffer:
// a plain bitmap before a level, then the tiled view or the full-size
// view). It reads as the surface it holds, so the transfers take it as it
// is; As<K>() gives the kind's own calls.
template <class... Kinds>
class SurfaceSlot {
 public:
  SurfaceSlot() { Hold(); }
  SurfaceSlot(const SurfaceSlot& o) : kinds_(o.kinds_) { Hold(); }
  SurfaceSlot(SurfaceSlot&& o) noexcept : kinds_(std::move(o.kinds_)) { Hold(); }
  SurfaceSlot& operator=(const SurfaceSlot& o) {
    kinds_ = o.kinds_;
    Hold();
    return *this;
  }
  SurfaceSlot& operator=(SurfaceSlot&& o) noexcept {
    kinds_ = std::move(o.kinds_);
    Hold();
    return *this;
  }

  Canvas& operator*() { return *held_; }
  const Canvas& operator*() const { return *held_; }
  Canvas* operator->() { return held_; }
  const Canvas* operator->() const { return held_; }
  operator Canvas&() { return *held_; }
  operator const Canvas&() const { return *held_; }

  template <class K>
  K* As() {
    return std::get_if<K>(&kinds_);
  }
  template <class K>
  const K* As() const {
    return std::get_if<K>(&kinds_);
  }
  // f(kind) with the kind held, as its own type: what every kind does
  // alike, without asking which it is.
  template <class F>
  decltype(auto) Visit(F&& f) {
    return std::visit(std::forward<F>(f), kinds_);
  }
  template <class F>
  decltype(auto) Visit(F&& f) const {
    return std::visit(std::forward<F>(f), kinds_);
  }
  // A fresh surface of the kind in place of what was held; the fill colour
  // the game set stays (each kind's sizing sets the background).
  template <class K>
  K& Become() {
    const Color fill = held_->fillColor;
    K& k = kinds_.template emplace<K>();
    held_ = &k;
    k.fillColor = fill;
    return k;
  }

 private:
  std::variant<Kinds...> kinds_;
  // What kinds_ holds, as a canvas: every drawing call goes through it, so
  // it is kept rather than looked up.
  Canvas* held_ = nullptr;

  void Hold() {
    held_ = std::visit([](auto& k) -> Canvas* { return &k; }, kinds_);
  }
};

}  // namespace lv

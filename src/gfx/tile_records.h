// SPDX-License-Identifier: MIT
#pragma once
// The tiled view's records of sprites not drawn yet (a part of its store,
// tiled_store.h): per tile, the sprites drawn into it while it lay outside
// the window, drawn out when something needs the tile.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/masked_sprite.h"
#include "gfx/tiled_view.h"

namespace lv {

// GCC turns short copy loops into library calls; these stay loops.
#if defined(__GNUC__) && !defined(__clang__)
#define LV_NO_LIBRARY_COPIES [[gnu::optimize("no-tree-loop-distribute-patterns")]]
#else
#define LV_NO_LIBRARY_COPIES
#endif

// The cover and its tiles, [0, coverW) x [0, coverH) in tilesX x tilesY
// tiles of T x T pixels.
struct TileGrid {
  int coverW = 0, coverH = 0, tilesX = 0, tilesY = 0;
};

struct TileRecords : TileGrid {
  static constexpr int T = TiledView::kTile;

  // Sprites drawn into tiles outside the window, not drawn yet: their
  // shape and corner from the tile's (-31 to 63 each way). A tile's
  // pixels and its record together are what the tile shows; tiles in the
  // window have none.
  struct Entry {
    uint8_t shape;
    int8_t x, y;
    uint8_t unused;
  };
  struct Recorded {
    uint32_t tile = 0;
    uint32_t cap = 0;
    // KeyOf the newest entry, or kNoKey: what the next entry is checked
    // against without a visit to the entries (a cache miss a sprite).
    uint32_t last = kNoKey;
    std::vector<Entry> entries;
  };
  static constexpr uint32_t kNoKey = 0xFFFFFFFFu;  // no entry's key (its top byte is 0)
  static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
  // All records together at most this many entries (2 MB) in at most
  // this many records, so that they take a few MB whatever the level:
  // past either, records are drawn out a few at a time, round the list.
  static constexpr size_t kMaxRecorded = size_t{1} << 19, kMaxRecords = 4096;
  // A record is compacted when it reaches its cap (a bound from kMinCap
  // to kMaxCap that differs from tile to tile, so that the actors' tiles
  // do not all come due in the same frame), and drawn out when it stays
  // above three quarters of it.
  static constexpr uint32_t kMinCap = 192, kMaxCap = 447;
  std::vector<uint32_t> recordOf;  // per tile
  std::vector<Recorded> records;
  std::vector<uint32_t> freeRecords;
  std::vector<std::shared_ptr<const MaskedSprite>> shapes;  // by Entry::shape
  const MaskedSprite* lastShape = nullptr;
  uint8_t lastShapeIndex = 0;
  size_t recorded = 0, sweep = 0, liveRecords = 0;

  size_t RecordBytes() const {
    size_t n = recordOf.capacity() * sizeof(uint32_t) + records.capacity() * sizeof(Recorded) +
               freeRecords.capacity() * sizeof(uint32_t) + shapes.capacity() * sizeof(shapes[0]);
    for (const Recorded& r : records) n += r.entries.capacity() * sizeof(Entry);
    return n;
  }

  bool HasRecord(uint32_t tile) const { return !recordOf.empty() && recordOf[tile] != kNoRecord; }

  void DropRecord(uint32_t tile) {
    if (!HasRecord(tile)) return;
    const uint32_t r = recordOf[tile];
    Recorded& rec = records[r];
    recorded -= rec.entries.size();
    // A small record's room stays for the next one; a large one's goes, so
    // that the records' room follows what they hold.
    if (rec.entries.capacity() > 64)
      std::vector<Entry>().swap(rec.entries);
    else
      rec.entries.clear();
    rec.last = kNoKey;
    --liveRecords;
    recordOf[tile] = kNoRecord;
    freeRecords.push_back(r);
  }

  // The keys seen in one pass over a record, cleared by a new stamp rather
  // than by a fill (a pass is often over a few dozen entries). Room for
  // over twice the largest record, so that probes stay short.
  struct SeenKeys {
    static constexpr uint32_t kSlots = 1024;
    std::array<uint32_t, kSlots> key{}, stamp{};
    uint32_t now = 0;
    void Clear() {
      if (++now == 0) {
        stamp.fill(0);
        now = 1;
      }
    }
    // False when the key was seen since Clear.
    bool Insert(uint32_t k) {
      uint32_t h = (k * 2654435761u) >> 22;
      while (stamp[h] == now) {
        if (key[h] == k) return false;
        h = (h + 1) & (kSlots - 1);
      }
      stamp[h] = now;
      key[h] = k;
      return true;
    }
  };
  SeenKeys seen;
  static_assert(SeenKeys::kSlots >= 2 * kMaxCap);

  static uint32_t KeyOf(const Entry& e) {
    return e.shape | uint32_t{static_cast<uint8_t>(e.x)} << 8 | uint32_t{static_cast<uint8_t>(e.y)} << 16;
  }

  static Entry EntryOf(uint32_t key) {
    return Entry{static_cast<uint8_t>(key), static_cast<int8_t>(key >> 8), static_cast<int8_t>(key >> 16), 0};
  }

  // Drops every entry that a newer one repeats (same shape, same corner),
  // keeping the order of the rest. Exact: a record holds only copy sprites,
  // so the newer entry writes every pixel the older one wrote, and each
  // pixel keeps the newest value. A walker pacing over a tile leaves a
  // few dozen distinct entries however long it paces.
  void Compact(Recorded& rec) {
    seen.Clear();
    std::vector<Entry>& v = rec.entries;
    size_t out = v.size();
    for (size_t i = v.size(); i-- > 0;) {
      if (!seen.Insert(KeyOf(v[i]))) continue;
      v[--out] = v[i];
    }
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(out));
    recorded -= out;
  }

  // Draws the tile's record into its pixels (rows `stride` apart), newest
  // first: a pixel an entry writes is final, so older entries skip it.
  LV_NO_LIBRARY_COPIES void DrawOut(uint32_t tile, Color* px, size_t stride) {
    const Recorded& rec = records[recordOf[tile]];
    const int tx = static_cast<int>(tile % tilesX), ty = static_cast<int>(tile / tilesX);
    const int n = std::min(T, coverW - tx * T), rows = std::min(T, coverH - ty * T);
    const uint64_t cols = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    uint64_t cover[T] = {};
    // An entry the same as a newer one (a walker pacing over its steps
    // again) writes nothing: the table of those seen skips it.
    seen.Clear();
    for (auto e = rec.entries.rbegin(); e != rec.entries.rend(); ++e) {
      if (!seen.Insert(KeyOf(*e))) continue;
      const MaskedSprite& sh = *shapes[e->shape];
      const int ox = e->x, oy = e->y;
      const int r1 = std::min(sh.bottom, rows - oy);
      for (int r = std::max(sh.top, -oy); r < r1; ++r) {
        const uint64_t bits = sh.copyBits[r];
        const uint64_t m = (ox >= 0 ? bits << ox : bits >> -ox) & cols;
        uint64_t open = m & ~cover[oy + r];
        if (!open) continue;
        cover[oy + r] |= open;
        Color* d = px + static_cast<size_t>(oy + r) * stride;
        const Color* sp = &sh.sprite[r * MaskedSprite::kSide];
        while (open) {
          const int c = std::countr_zero(open);
          const uint64_t from = open >> c;
          const int len = ~from == 0 ? 64 - c : std::countr_zero(~from);
          // Mostly the strip a moving sprite leaves: a few pixels, where a
          // library call would cost more than the copy.
          for (int i = c; i < c + len; ++i) d[i] = sp[i - ox];
          open &= len >= 64 ? 0 : ~(((uint64_t{1} << len) - 1) << c);
        }
      }
    }
    DropRecord(tile);
  }
};

}  // namespace lv

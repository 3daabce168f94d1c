// SPDX-License-Identifier: MIT
#pragma once
// The tiled view buffer's storage behind TiledView (only the view's own
// files include this): tiles in slots up to a bound, the window's
// write-back marks, tiles past the bound packed as their differences from
// the level image or spilled to an unlinked file, the records of sprites
// not drawn yet, and what the last refresh of the view square left to
// restore.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "gfx/tiled_view.h"

namespace lv {

// GCC turns short copy loops into library calls; these stay loops.
#if defined(__GNUC__) && !defined(__clang__)
#define LV_NO_LIBRARY_COPIES [[gnu::optimize("no-tree-loop-distribute-patterns")]]
#else
#define LV_NO_LIBRARY_COPIES
#endif

struct TiledStore {
  static constexpr int T = TiledView::kTile;
  static constexpr int WT = TiledView::kWindowTiles;
  // A tile's state: a slot index, a packed record (kPacked | index), never
  // drawn, or the same as the level image shows there.
  static constexpr uint32_t kNever = 0xFFFFFFFFu, kLevel = 0xFFFFFFFEu, kPacked = 0x80000000u;
  static bool IsSlot(uint32_t s) { return s < kPacked; }
  static bool IsPacked(uint32_t s) { return s >= kPacked && s < kLevel; }
  struct Slot {
    std::unique_ptr<Color[]> px;  // T x T, row stride T
    uint32_t tile = 0;
    uint64_t used = 0;
  };
  // A tile that had to leave memory, as its differences from the level
  // image (trails and text are a small part of a tile): T + 1 row offsets,
  // then per row runs of a word (first column | length << 8) and that many
  // pixels. In memory, or in the spill file when `words` is empty.
  // A record holds the tile's differences from the level image, or, when
  // they would take more, the whole tile (T x T pixels, rows T apart).
  enum Base : uint8_t { kFromLevel, kWhole };
  struct Packed {
    std::vector<uint32_t> words;
    uint64_t fileAt = 0;
    uint32_t fileWords = 0;
    Base base = kFromLevel;
  };
  // An unlinked temporary file: nothing is left behind, whatever ends the
  // process. Extents come in sizes of powers of two from 1 KB to 16 KB
  // (the largest record), each size with its list of free ones, so space
  // freed is used again.
  static constexpr int kMinClass = 8, kMaxClass = 12;  // 2^8 to 2^12 words
  static int ClassOf(uint32_t words) {
    int c = kMinClass;
    while ((uint32_t{1} << c) < words) ++c;
    return c;
  }
  struct Spill {
    int fd = -1;
    uint64_t end = 0;
    std::array<std::vector<uint64_t>, kMaxClass + 1> free;
    ~Spill() {
      if (fd >= 0) ::close(fd);
    }
  };

  int coverW = 0, coverH = 0, tilesX = 0, tilesY = 0;
  Color initial = 0;
  std::shared_ptr<const RowSource> level;
  int levelW = 0, levelH = 0;
  size_t maxSlots = 0, maxPackedBytes = 0, packedBytes = 0;
  std::vector<uint32_t> slotOf;  // per tile, its state
  std::vector<Slot> slots;
  std::vector<Packed> packed;
  std::vector<uint32_t> freePacked;
  std::unique_ptr<Spill> spill;
  bool spillFailed = false;
  uint64_t clock = 0;
  size_t victimCursor = 0;
  TiledView::TileCounts counts;
  // The window in tiles, [wx0, wx1) x [wy0, wy1), and which of its tiles
  // were drawn since it came (only those are written back).
  int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
  // Bit (ty - wy0) * WT + (tx - wx0) per tile.
  uint64_t dirty = 0;
  static_assert(WT * WT <= 64);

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
    std::vector<Entry> entries;
  };
  static constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
  // All records together at most this many entries (512 KB) in at most
  // this many records, so that they take under 2 MB whatever the level:
  // past either, records are drawn out a few at a time, round the list.
  static constexpr size_t kMaxRecorded = size_t{1} << 17, kMaxRecords = 4096;
  std::vector<uint32_t> recordOf;  // per tile
  std::vector<Recorded> records;
  std::vector<uint32_t> freeRecords;
  std::vector<std::shared_ptr<const MaskedSprite>> shapes;  // by Entry::shape
  const MaskedSprite* lastShape = nullptr;
  uint8_t lastShapeIndex = 0;
  size_t recorded = 0, sweep = 0, liveRecords = 0;

  // The square last refreshed from the level image and what was drawn over
  // it since: the next refresh restores only that and what comes into the
  // square, while the window stays where it is and the level image is the
  // same. Rectangles are [x0, y0, x1, y1).
  struct Since {
    bool valid = false, busy = false;
    const void* source = nullptr;
    uint64_t key[2] = {0, 0};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int n = 0;
    std::array<std::array<int, 4>, 48> drawn;
  } since;

  void Touch(int x0, int y0, int x1, int y1) {
    Since& s = since;
    x0 = std::max(x0, s.x0), y0 = std::max(y0, s.y0), x1 = std::min(x1, s.x1), y1 = std::min(y1, s.y1);
    if (x0 >= x1 || y0 >= y1) return;
    // A text's box is marked before its rows are: those fall inside it.
    for (int k = s.n - 1; k >= std::max(0, s.n - 4); --k) {
      const auto& r = s.drawn[static_cast<size_t>(k)];
      if (x0 >= r[0] && y0 >= r[1] && x1 <= r[2] && y1 <= r[3]) return;
    }
    if (s.n == static_cast<int>(s.drawn.size())) {
      s.valid = false;
      return;
    }
    s.drawn[static_cast<size_t>(s.n++)] = {x0, y0, x1, y1};
  }

  std::unique_ptr<TiledStore> Clone() const;

  size_t Bytes() const {
    return slots.size() * (sizeof(Slot) + sizeof(Color) * T * T) + slotOf.capacity() * sizeof(uint32_t) +
           packed.capacity() * sizeof(Packed) + packedBytes + RecordBytes();
  }
  size_t RecordBytes() const {
    size_t n = recordOf.capacity() * sizeof(uint32_t) + records.capacity() * sizeof(Recorded) +
               freeRecords.capacity() * sizeof(uint32_t) + shapes.capacity() * sizeof(shapes[0]);
    for (const Recorded& r : records) n += r.entries.capacity() * sizeof(Entry);
    return n;
  }
  bool InWindow(int tx, int ty) const { return tx >= wx0 && tx < wx1 && ty >= wy0 && ty < wy1; }
  uint32_t TileIndex(int tx, int ty) const { return static_cast<uint32_t>(ty) * tilesX + tx; }

  // Pixels [x, x + n) of row y as the level image shows them (black beyond
  // its area): what a refresh of the view draws there.
  void Level(int x, int y, int n, Color* out) const {
    const int a = std::min(x, levelW), b = std::min(x + n, levelW);
    if (!level || y >= levelH || a >= b) {
      std::fill_n(out, n, Color{0});
      return;
    }
    level->Row(a, y, b - a, out);
    std::fill(out + (b - a), out + n, Color{0});
  }

  const uint32_t* Words(const Packed& p, std::vector<uint32_t>& scratch) const;

  // Rows [y0, y1) of columns [x, x + n) of one tile inside the cover, as
  // stored outside the window, rows `stride` apart.
  void ReadRect(int x, int y0, int y1, int n, Color* out, size_t stride) const {
    const int tx = x / T, ty = y0 / T;
    const uint32_t s = slotOf[TileIndex(tx, ty)];
    if (IsSlot(s)) {
      for (int y = y0; y < y1; ++y, out += stride)
        std::copy_n(&slots[s].px[static_cast<size_t>(y - ty * T) * T + (x - tx * T)], n, out);
      return;
    }
    if (s == kNever) {
      for (int y = y0; y < y1; ++y, out += stride) std::fill_n(out, n, initial);
      return;
    }
    std::vector<uint32_t> scratch;
    const Packed* p = IsPacked(s) ? &packed[s - kPacked] : nullptr;
    const uint32_t* w = p ? Words(*p, scratch) : nullptr;
    const int c0 = x - tx * T, c1 = c0 + n;
    for (int y = y0; y < y1; ++y, out += stride) {
      const int r = y - ty * T;
      if (p && p->base == kWhole) {
        std::copy_n(&w[static_cast<size_t>(r) * T + c0], n, out);
        continue;
      }
      Level(x, y, n, out);
      if (!w) continue;
      for (uint32_t at = w[r]; at < w[r + 1];) {
        const int a = static_cast<int>(w[at] & 0xFF), len = static_cast<int>(w[at] >> 8 & 0xFF);
        const int i0 = std::max(a, c0), i1 = std::min(a + len, c1);
        if (w[at] & kInitialRun) {
          for (int i = i0; i < i1; ++i) out[i - c0] = initial;
          ++at;
          continue;
        }
        const uint32_t* px = &w[at + 1];
        for (int i = i0; i < i1; ++i) out[i - c0] = px[i - a];
        at += 1 + static_cast<uint32_t>(len);
      }
    }
  }

  // The tile's differences from the level image, as a Packed record's
  // words: T + 1 row offsets, then per row runs of a word (first column |
  // length << 8 | kInitialRun) and, but for a run of the initial colour,
  // that many pixels (a tile a refresh only partly covered is level image
  // and initial colour). Gives up (an empty result) past `limit` words.
  static constexpr uint32_t kInitialRun = 1u << 16;
  std::vector<uint32_t> Differences(const Slot& slot, size_t limit, bool& allInitial) const;

  // The slot's tile leaves memory: dropped when it shows the level image
  // or was never drawn after all, else packed, in memory while the packed
  // budget allows, else spilled.
  void Evict(Slot& slot);

  bool SpillOut(Packed& p, const std::vector<uint32_t>& w);

  // A packed record no longer needed: its tile has a slot again.
  void Release(uint32_t state);

  // A slot for the tile, taking the least recently used one (outside the
  // window) when the bound is reached. With `fill` it starts with what the
  // tile showed; else the caller writes all of it.
  Slot& SlotFor(int tx, int ty, bool fill) {
    const uint32_t tile = TileIndex(tx, ty);
    const uint32_t before = slotOf[tile];
    if (IsSlot(before)) return slots[before];
    size_t at;
    if (slots.size() < maxSlots) {
      Slot& n = slots.emplace_back();
      n.px = std::make_unique<Color[]>(static_cast<size_t>(T) * T);
      at = slots.size() - 1;
    } else {
      // The least recently used of the next 32 slots round the list that
      // lie outside the window: near enough to the oldest of all, without a
      // pass over every slot for each tile that leaves.
      at = slots.size();
      for (size_t k = 0; k < slots.size() && (k < 32 || at == slots.size()); ++k) {
        victimCursor = (victimCursor + 1) % slots.size();
        const Slot& v = slots[victimCursor];
        if (InWindow(static_cast<int>(v.tile % tilesX), static_cast<int>(v.tile / tilesX))) continue;
        if (at == slots.size() || v.used < slots[at].used) at = victimCursor;
      }
      Evict(slots[at]);
    }
    Slot& s = slots[at];
    s.tile = tile;
    if (fill) {
      const int px = tx * T, py = ty * T;
      ReadRect(px, py, std::min(coverH, py + T), std::min(T, coverW - px), s.px.get(), T);
    }
    Release(before);
    slotOf[tile] = static_cast<uint32_t>(at);
    return s;
  }

  // The tile's slot, ready to be drawn into: it holds what the tile showed,
  // unless the caller overwrites all of it.
  Slot& Writable(int tx, int ty, bool whole) {
    const uint32_t tile = TileIndex(tx, ty);
    if (whole) DropRecord(tile);
    Slot& s = SlotFor(tx, ty, !whole);
    if (HasRecord(tile)) DrawOut(tile, s.px.get(), T);
    s.used = ++clock;
    return s;
  }

  // Pixels [x, x + n) of row y of a tile outside the window, its record
  // drawn out first.
  void ReadTileSpan(int x, int y, int n, Color* out) {
    const int tx = x / T, ty = y / T;
    if (HasRecord(TileIndex(tx, ty))) Flush(tx, ty);
    ReadRect(x, y, y + 1, n, out, 0);
  }

  // The tile's record drawn out into its slot.
  void Flush(int tx, int ty) {
    Slot& s = SlotFor(tx, ty, true);
    s.used = ++clock;
    DrawOut(TileIndex(tx, ty), s.px.get(), T);
  }

  bool HasRecord(uint32_t tile) const { return !recordOf.empty() && recordOf[tile] != kNoRecord; }

  void DropRecord(uint32_t tile) {
    if (!HasRecord(tile)) return;
    const uint32_t r = recordOf[tile];
    Recorded& rec = records[r];
    recorded -= rec.entries.size();
    // The room stays for the next record: at most kMaxRecords + 1 records
    // of at most 111 entries each, under 2 MB.
    rec.entries.clear();
    --liveRecords;
    recordOf[tile] = kNoRecord;
    freeRecords.push_back(r);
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
    // again) writes nothing: a small table of those seen skips it.
    constexpr uint32_t kFree = 0xFFFFFFFFu;
    std::array<uint32_t, 256> seen;
    seen.fill(kFree);
    int seenCount = 0;
    for (auto e = rec.entries.rbegin(); e != rec.entries.rend(); ++e) {
      const uint32_t key = e->shape | uint32_t{static_cast<uint8_t>(e->x)} << 8 |
                           uint32_t{static_cast<uint8_t>(e->y)} << 16;
      if (seenCount < 192) {
        uint32_t h = (key * 2654435761u) >> 24;
        while (seen[h] != kFree && seen[h] != key) h = (h + 1) & 255;
        if (seen[h] == key) continue;
        seen[h] = key;
        ++seenCount;
      }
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

  uint8_t ShapeIndex(const std::shared_ptr<const MaskedSprite>& sprite) {
    if (sprite.get() == lastShape) return lastShapeIndex;
    size_t i = 0;
    while (i < shapes.size() && shapes[i] != sprite) ++i;
    if (i == shapes.size()) {
      if (shapes.size() == 255) {
        // A new sheet's sprites: the old ones' records go out first.
        for (size_t r = 0; r < records.size(); ++r)
          if (!records[r].entries.empty()) {
            const uint32_t tile = records[r].tile;
            Flush(static_cast<int>(tile % tilesX), static_cast<int>(tile / tilesX));
          }
        shapes.clear();
        i = 0;
      }
      shapes.push_back(sprite);
    }
    lastShape = sprite.get();
    lastShapeIndex = static_cast<uint8_t>(i);
    return lastShapeIndex;
  }

  void Record(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
    const Entry e{ShapeIndex(sprite), static_cast<int8_t>(ox), static_cast<int8_t>(oy), 0};
    const uint32_t tile = TileIndex(tx, ty);
    // The index per tile comes with the first record (a load need not pay
    // for it).
    if (recordOf.empty()) recordOf.assign(slotOf.size(), kNoRecord);
    uint32_t& at = recordOf[tile];
    if (at == kNoRecord) {
      if (!freeRecords.empty()) {
        at = freeRecords.back();
        freeRecords.pop_back();
      } else {
        at = static_cast<uint32_t>(records.size());
        records.emplace_back();
      }
      Recorded& fresh = records[at];
      fresh.tile = tile;
      // Bounds that differ from tile to tile, so that the actors' tiles do
      // not all come due in the same frame.
      fresh.cap = 48 + ((tile * 2654435761u) >> 26);
      fresh.entries.reserve(fresh.cap);
      ++liveRecords;
    }
    Recorded& rec = records[at];
    // The same sprite drawn again where it was changes nothing.
    if (!rec.entries.empty()) {
      const Entry& last = rec.entries.back();
      if (last.shape == e.shape && last.x == e.x && last.y == e.y) return;
    }
    rec.entries.push_back(e);
    ++recorded;
    if (rec.entries.size() >= rec.cap) {
      Flush(tx, ty);
    } else {
      for (int k = 0; k < 4 && (recorded > kMaxRecorded || liveRecords > kMaxRecords); ++k) {
        sweep = (sweep + 1) % records.size();
        if (records[sweep].entries.empty()) continue;
        const uint32_t t = records[sweep].tile;
        Flush(static_cast<int>(t % tilesX), static_cast<int>(t / tilesX));
      }
    }
  }
};

}  // namespace lv

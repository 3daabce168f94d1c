// SPDX-License-Identifier: MIT
#pragma once
// The tiled view buffer's storage behind TiledView (only the view's own
// files include this): tiles in slots up to a bound, the window's
// write-back marks, tiles past the bound packed as their differences from
// the level image or spilled to an unlinked file, the records of sprites
// not drawn yet, and what the last refresh of the view square left to
// restore.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gfx/spill_file.h"
#include "gfx/tile_records.h"
#include "gfx/tiled_view.h"

namespace lv {

struct TiledStore : TileRecords {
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
  // pixels. In memory, or in the spill file (spill_file.h) when `words`
  // is empty.
  // A record holds the tile's differences from the level image, or, when
  // they would take more, the whole tile (T x T pixels, rows T apart).
  // Or it is a tile's record of sprites that left memory as it was: a
  // word for the tile's state under it, then a word per entry (KeyOf).
  enum Base : uint8_t { kFromLevel, kWhole, kRecord };
  // Small, as a level's every tile may have one.
  struct Packed {
    std::unique_ptr<uint32_t[]> words;
    uint32_t size = 0;       // words in memory
    Base base = kFromLevel;
    SpillFile::Extent file;  // file.words == 0: none
    size_t Count() const { return size ? size : file.words; }
  };
  // The memory n words in memory take, with the allocator's share.
  static size_t PackedCost(size_t n) { return (n * sizeof(uint32_t) + 8 + 15) & ~size_t{15}; }
  static_assert(sizeof(Packed) <= 24);

  Color initial = 0;
  std::shared_ptr<const RowSource> level;
  int levelW = 0, levelH = 0;
  size_t maxSlots = 0, maxPackedBytes = 0, packedBytes = 0;
  std::vector<uint32_t> slotOf;  // per tile, its state
  std::vector<Slot> slots;
  // In blocks, so that the records' table grows without a copy twice its
  // size (a level has up to 2^18 tiles).
  std::deque<Packed> packed;
  std::vector<uint32_t> freePacked;
  std::unique_ptr<SpillFile> spill;
  size_t stowed = 0;  // records out of memory (kRecord)
  uint64_t clock = 0;
  size_t victimCursor = 0;
  TiledView::TileCounts counts;
  // The window in tiles, [wx0, wx1) x [wy0, wy1), and which of its tiles
  // were drawn since it came (only those are written back).
  int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
  // Bit (ty - wy0) * WT + (tx - wx0) per tile.
  uint64_t dirty = 0;
  static_assert(WT * WT <= 64);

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
           packed.size() * sizeof(Packed) + packedBytes + RecordBytes();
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

  // The words of packed record `index`, read back from the file when
  // spilled. The last one read stays: a tile read row by row reads its
  // record once.
  const uint32_t* Words(uint32_t index) const;
  mutable uint32_t readIndex = kNoRecord;
  mutable std::vector<uint32_t> readWords;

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
    const Packed* p = IsPacked(s) ? &packed[s - kPacked] : nullptr;
    const uint32_t* w = p ? Words(s - kPacked) : nullptr;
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

  // The words kept as a packed record, in memory while the packed budget
  // allows, else spilled; its index.
  uint32_t Keep(std::vector<uint32_t> w, Base base);
  bool SpillOut(Packed& p, const std::vector<uint32_t>& w);

  // A record of its own for the tile (which has none); its index.
  uint32_t NewRecord(uint32_t tile);
  // The tile's record (of a tile with no slot) leaves memory as it is.
  void Stow(uint32_t tile);
  // A record that left memory comes back: before anything reads, writes
  // or records into its tile (inline: every recorded sprite asks).
  void Unstow(uint32_t tile) {
    const uint32_t s = slotOf[tile];
    if (IsPacked(s) && packed[s - kPacked].base == kRecord) UnstowRecord(tile);
  }
  void UnstowRecord(uint32_t tile);
  void UnstowAll();

  // A packed record no longer needed: its tile has a slot again.
  void Release(uint32_t state);

  // A slot for the tile, taking the least recently used one (outside the
  // window) when the bound is reached. With `fill` it starts with what the
  // tile showed; else the caller writes all of it.
  Slot& SlotFor(int tx, int ty, bool fill) {
    const uint32_t tile = TileIndex(tx, ty);
    if (IsSlot(slotOf[tile])) return slots[slotOf[tile]];
    Unstow(tile);
    const uint32_t before = slotOf[tile];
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
    Unstow(tile);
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
    Unstow(TileIndex(tx, ty));
    if (HasRecord(TileIndex(tx, ty))) Flush(tx, ty);
    ReadRect(x, y, y + 1, n, out, 0);
  }

  // The tile's record drawn out into its slot.
  void Flush(int tx, int ty) {
    Slot& s = SlotFor(tx, ty, true);
    s.used = ++clock;
    DrawOut(TileIndex(tx, ty), s.px.get(), T);
  }

  // The sprite's index in `shapes` (inline: Record takes one per sprite).
  uint8_t ShapeIndex(const std::shared_ptr<const MaskedSprite>& sprite) {
    if (sprite.get() == lastShape) return lastShapeIndex;
    size_t i = 0;
    while (i < shapes.size() && shapes[i] != sprite) ++i;
    if (i == shapes.size()) {
      if (shapes.size() == 255) {
        // A new sheet's sprites: the old ones' records go out first.
        UnstowAll();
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

  // Adds the sprite to the tile's record (see TiledView::RecordSprite).
  void Record(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite);
};

}  // namespace lv

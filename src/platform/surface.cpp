#include "platform/surface.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/failure.h"

namespace lv {

namespace {

// Wraps a plain row function as a RowSource, so that reading has one kind of source to deal with.
class FunctionSource : public RowSource {
 public:
  explicit FunctionSource(Surface::RowGenerator g) : g_(std::move(g)) {}
  void Row(int x, int y, int count, Color* out) const override { g_(x, y, count, out); }

 private:
  Surface::RowGenerator g_;
};

// Rounds down for negative values too, where plain division rounds toward zero: FloorDiv(-1, 64)
// is -1 and CeilDiv(65, 64) is 2. The divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

// GCC turns short copy loops into library calls; these stay loops.
#if defined(__GNUC__) && !defined(__clang__)
#define LV_NO_LIBRARY_COPIES [[gnu::optimize("no-tree-loop-distribute-patterns")]]
#else
#define LV_NO_LIBRARY_COPIES
#endif

struct TiledStore {
  static constexpr int T = Surface::kTile;
  static constexpr int WT = Surface::kWindowTiles;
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
  Surface::TileCounts counts;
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

  std::unique_ptr<TiledStore> Clone() const {
    auto c = std::make_unique<TiledStore>();
    c->coverW = coverW, c->coverH = coverH, c->tilesX = tilesX, c->tilesY = tilesY;
    c->initial = initial, c->level = level, c->levelW = levelW, c->levelH = levelH;
    c->maxSlots = maxSlots, c->maxPackedBytes = maxPackedBytes, c->slotOf = slotOf, c->clock = clock;
    c->counts = counts;
    c->wx0 = wx0, c->wy0 = wy0, c->wx1 = wx1, c->wy1 = wy1;
    c->dirty = dirty;
    c->recordOf = recordOf, c->records = records, c->freeRecords = freeRecords, c->shapes = shapes;
    c->recorded = recorded, c->liveRecords = liveRecords;
    c->slots.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      c->slots[i].px = std::make_unique<Color[]>(static_cast<size_t>(T) * T);
      std::copy_n(slots[i].px.get(), static_cast<size_t>(T) * T, c->slots[i].px.get());
      c->slots[i].tile = slots[i].tile;
      c->slots[i].used = slots[i].used;
    }
    // The copy keeps every record in its own memory: it shares no file.
    c->packed.resize(packed.size());
    c->freePacked = freePacked;
    std::vector<uint32_t> scratch;
    for (size_t i = 0; i < packed.size(); ++i) {
      if (packed[i].words.empty() && packed[i].fileWords == 0) continue;
      const uint32_t* w = Words(packed[i], scratch);
      const size_t n = packed[i].words.empty() ? packed[i].fileWords : packed[i].words.size();
      c->packed[i].words.assign(w, w + n);
      c->packed[i].base = packed[i].base;
      c->packedBytes += n * sizeof(uint32_t);
    }
    return c;
  }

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

  const uint32_t* Words(const Packed& p, std::vector<uint32_t>& scratch) const {
    if (!p.words.empty()) return p.words.data();
    scratch.resize(p.fileWords);
    const size_t bytes = size_t{p.fileWords} * sizeof(uint32_t);
    size_t done = 0;
    while (done < bytes) {
      const ssize_t got = ::pread(spill->fd, reinterpret_cast<char*>(scratch.data()) + done, bytes - done,
                                  static_cast<off_t>(p.fileAt + done));
      if (got < 0 && errno == EINTR) continue;
      // The file was written and checked: this is a failing disk.
      if (got <= 0) Fail(std::string("reading back the view buffer's spilled tiles: ") + std::strerror(got ? errno : EIO));
      done += static_cast<size_t>(got);
    }
    return scratch.data();
  }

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
  std::vector<uint32_t> Differences(const Slot& slot, size_t limit, bool& allInitial) const {
    const int tx = static_cast<int>(slot.tile % tilesX), ty = static_cast<int>(slot.tile / tilesX);
    const int px = tx * T, py = ty * T;
    const int n = std::min(T, coverW - px), rows = std::min(T, coverH - py);
    std::vector<uint32_t> w(T + 1, 0);
    Color from[T];
    allInitial = true;
    for (int r = 0; r < rows; ++r) {
      w[static_cast<size_t>(r)] = static_cast<uint32_t>(w.size());
      Level(px, py + r, n, from);
      const Color* row = &slot.px[static_cast<size_t>(r) * T];
      for (int c = 0; c < n;) {
        if (row[c] != initial) allInitial = false;
        if (row[c] == from[c]) {
          ++c;
          continue;
        }
        const bool fill = row[c] == initial;
        int e = c + 1;
        while (e < n && row[e] != from[e] && (row[e] == initial) == fill) {
          if (row[e] != initial) allInitial = false;
          ++e;
        }
        w.push_back(static_cast<uint32_t>(c) | static_cast<uint32_t>(e - c) << 8 | (fill ? kInitialRun : 0));
        if (!fill) w.insert(w.end(), row + c, row + e);
        c = e;
      }
      if (w.size() > limit) return {};
    }
    for (int r = rows; r <= T; ++r) w[static_cast<size_t>(r)] = static_cast<uint32_t>(w.size());
    return w;
  }

  // The slot's tile leaves memory: dropped when it shows the level image
  // or was never drawn after all, else packed, in memory while the packed
  // budget allows, else spilled.
  void Evict(Slot& slot) {
    if (HasRecord(slot.tile)) DrawOut(slot.tile, slot.px.get(), T);
    constexpr size_t kWholeWords = size_t{T} * T;
    Base base = kFromLevel;
    bool allInitial = false;
    std::vector<uint32_t> w = Differences(slot, kWholeWords, allInitial);
    uint32_t& state = slotOf[slot.tile];
    if (w.size() == T + 1 || (allInitial && !w.empty())) {
      state = w.size() == T + 1 ? kLevel : kNever;
      ++counts.dropped;
      return;
    }
    if (w.empty()) {
      w.assign(slot.px.get(), slot.px.get() + kWholeWords);
      base = kWhole;
    }
    uint32_t index;
    if (!freePacked.empty()) {
      index = freePacked.back();
      freePacked.pop_back();
    } else {
      index = static_cast<uint32_t>(packed.size());
      packed.emplace_back();
    }
    Packed& p = packed[index];
    p.base = base;
    const size_t bytes = w.size() * sizeof(uint32_t);
    if (packedBytes + bytes > maxPackedBytes && SpillOut(p, w)) {
      ++counts.spilled;
    } else {
      // No file to spill to: memory rather than a lost pixel.
      w.shrink_to_fit();
      p.words = std::move(w);
      packedBytes += bytes;
      counts.packedBytesPeak = std::max(counts.packedBytesPeak, packedBytes);
      ++counts.packed;
    }
    state = kPacked | index;
  }

  bool SpillOut(Packed& p, const std::vector<uint32_t>& w) {
    if (spillFailed) return false;
    if (!spill) {
      spill = std::make_unique<Spill>();
      FILE* f = std::tmpfile();
      if (f) {
        spill->fd = ::dup(::fileno(f));
        std::fclose(f);
      }
      if (spill->fd < 0) {
        spill.reset();
        spillFailed = true;
        return false;
      }
    }
    const uint32_t n = static_cast<uint32_t>(w.size());
    const int cls = ClassOf(n);
    auto& free = spill->free[static_cast<size_t>(cls)];
    uint64_t at = spill->end;
    const bool reused = !free.empty();
    if (reused) {
      at = free.back();
      free.pop_back();
    }
    const size_t bytes = size_t{n} * sizeof(uint32_t);
    size_t done = 0;
    while (done < bytes) {
      const ssize_t put = ::pwrite(spill->fd, reinterpret_cast<const char*>(w.data()) + done, bytes - done,
                                   static_cast<off_t>(at + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A full disk: this record and the rest stay in memory.
        if (reused) free.push_back(at);
        spillFailed = true;
        return false;
      }
      done += static_cast<size_t>(put);
    }
    if (!reused) spill->end += (uint64_t{1} << cls) * sizeof(uint32_t);
    counts.spilledBytesPeak = std::max<size_t>(counts.spilledBytesPeak, spill->end);
    p.fileAt = at;
    p.fileWords = n;
    return true;
  }

  // A packed record no longer needed: its tile has a slot again.
  void Release(uint32_t state) {
    if (!IsPacked(state)) return;
    Packed& p = packed[state - kPacked];
    if (!p.words.empty()) {
      packedBytes -= p.words.size() * sizeof(uint32_t);
      std::vector<uint32_t>().swap(p.words);
    } else if (p.fileWords) {
      spill->free[static_cast<size_t>(ClassOf(p.fileWords))].push_back(p.fileAt);
    }
    p.fileWords = 0;
    freePacked.push_back(state - kPacked);
  }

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
      at = slots.size();
      for (size_t i = 0; i < slots.size(); ++i) {
        const int vx = static_cast<int>(slots[i].tile % tilesX), vy = static_cast<int>(slots[i].tile / tilesX);
        if (InWindow(vx, vy)) continue;
        if (at == slots.size() || slots[i].used < slots[at].used) at = i;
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
    for (auto e = rec.entries.rbegin(); e != rec.entries.rend(); ++e) {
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

// Defined here because deleting needs the complete type.
void TiledStoreDelete::operator()(TiledStore* t) const { delete t; }

uint64_t Surface::NextVersion() {
  // Blocks of numbers per thread: unique across threads without an atomic
  // step per change (a frame makes hundreds).
  static std::atomic<uint64_t> blocks{1};
  constexpr uint64_t kBlock = uint64_t{1} << 20;
  thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    next = blocks.fetch_add(1, std::memory_order_relaxed) * kBlock;
    end = next + kBlock;
  }
  return next++;
}

// Turns a lazy view into real pixels. It is const because reading triggers it, hence the cast.
// Both ends of the link are cleared before the copy, so the reads below cannot come back to it.
void Surface::Materialize() const {
  const Surface* from = lazyFrom_;
  if (!from) return;
  from->lazyReader_ = nullptr;
  lazyFrom_ = nullptr;
  auto& px = const_cast<Surface*>(this)->pixels_;
  // lazyX_ and lazyY_ are the source position of this surface's (0, 0): with lazyX_ at 10 and
  // storeX_ at 5, the first stored column comes from x = 15. With a row source or tiles there is
  // nothing to fill, and just the link goes.
  for (int r = 0; r < storeH_ && !source_ && !tiles_; ++r)
    from->ReadRow(lazyX_ + storeX_, lazyY_ + storeY_ + r, storeW_, &px[static_cast<size_t>(r) * storeW_]);
}

// Settles the surface that shows this one, and has to run while the pixels here are still intact.
// A droppable reader loses the link and keeps whatever it had stored; any other takes its copy
// now.
void Surface::ResolveReader() const {
  Surface* reader = lazyReader_;
  if (!reader) return;
  if (lazyDroppable_) {
    reader->lazyFrom_ = nullptr;
    lazyReader_ = nullptr;
  } else {
    reader->Materialize();
  }
}

// Leaves the surface this one was showing, without copying from it.
void Surface::Unlink() {
  if (lazyFrom_) lazyFrom_->lazyReader_ = nullptr;
  lazyFrom_ = nullptr;
}

// Makes this surface show `from` with its (x, y) at the origin, copying nothing yet. Both sides
// hold plain pointers to each other, so whatever moves or destroys one must settle the link first.
// Showing itself creates no link.
void Surface::ShowLazily(const Surface& from, int x, int y, bool droppable) {
  Changed();
  if (&from == this) return;
  // One reader per source: an earlier one takes its copy now.
  if (from.lazyReader_) from.ResolveReader();
  lazyFrom_ = &from;
  lazyX_ = x;
  lazyY_ = y;
  from.lazyReader_ = this;
  from.lazyDroppable_ = droppable;
}

Surface::Surface(const Surface& o)
    : fillColor(o.fillColor),
      background(o.background),
      width_(o.width_),
      height_(o.height_),
      storeX_(o.storeX_),
      storeY_(o.storeY_),
      storeW_(o.storeW_),
      storeH_(o.storeH_),
      pixels_(o.pixels_),
      source_(o.source_),
      tiles_(o.tiles_ ? o.tiles_->Clone().release() : nullptr) {
  // The new object stands in as the reader just long enough to copy the shown pixels. Materialize
  // clears the source's reader, so the original one is saved and put back, and `o` stays lazy.
  if (o.lazyFrom_) {
    // The copy shows what the original shows.
    lazyFrom_ = o.lazyFrom_;
    lazyX_ = o.lazyX_;
    lazyY_ = o.lazyY_;
    Surface* keep = lazyFrom_->lazyReader_;
    lazyFrom_->lazyReader_ = this;
    Materialize();
    lazyFrom_ = nullptr;
    o.lazyFrom_->lazyReader_ = keep;
  }
}
Surface::Surface(Surface&& o) noexcept { *this = std::move(o); }
Surface& Surface::operator=(const Surface& o) {
  if (this != &o) {
    // The full copy is made before anything here changes, so a failed allocation leaves the target
    // as it was.
    Surface copy(o);
    *this = std::move(copy);
  }
  return *this;
}
Surface& Surface::operator=(Surface&& o) noexcept {
  if (this == &o) return *this;
  // Whoever shows this surface must be settled before its pixels are replaced, and that may be `o`
  // itself.
  ResolveReader();
  Unlink();
  // Lazy links hold addresses and cannot travel with the contents, so `o` is freed from both its
  // reader and its own source before its members are taken.
  o.ResolveReader();
  o.Materialize();
  fillColor = o.fillColor;
  background = o.background;
  width_ = o.width_;
  height_ = o.height_;
  storeX_ = o.storeX_;
  storeY_ = o.storeY_;
  storeW_ = o.storeW_;
  storeH_ = o.storeH_;
  pixels_ = std::move(o.pixels_);
  source_ = std::move(o.source_);
  tiles_ = std::move(o.tiles_);
  Changed();
  o.Changed();
  return *this;
}
Surface::~Surface() {
  // Without this the reader would be left pointing at a destroyed surface.
  ResolveReader();
  Unlink();
}

// Counts reserved capacity, not just the pixels in use.
size_t Surface::StoredBytes() const {
  return pixels_.capacity() * sizeof(Color) + (tiles_ ? tiles_->Bytes() : 0);
}

long Surface::EvictedTiles() const {
  return tiles_ ? tiles_->counts.dropped + tiles_->counts.packed + tiles_->counts.spilled : 0;
}
Surface::TileCounts Surface::TileStats() const { return tiles_ ? tiles_->counts : TileCounts{}; }

void Surface::SetTiled(int coverW, int coverH, Color initial, std::shared_ptr<const RowSource> level, int levelW,
                       int levelH, size_t maxTileBytes, size_t maxPackedBytes) {
  Changed();
  auto t = std::make_unique<TiledStore>();
  t->coverW = std::max(0, coverW);
  t->coverH = std::max(0, coverH);
  t->tilesX = CeilDiv(t->coverW, kTile);
  t->tilesY = CeilDiv(t->coverH, kTile);
  t->initial = initial;
  t->level = std::move(level);
  t->levelW = levelW;
  t->levelH = levelH;
  t->maxPackedBytes = maxPackedBytes;
  // The window's tiles are never dropped while it holds them.
  t->maxSlots = std::max<size_t>(maxTileBytes / (sizeof(Color) * kTile * kTile), 2 * kWindowTiles * kWindowTiles);
  t->slotOf.assign(static_cast<size_t>(t->tilesX) * t->tilesY, TiledStore::kNever);
  source_ = nullptr;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  tiles_.reset(t.release());
}

// Cuts the rectangle in place and returns false when nothing is left. tiles_ must be set.
bool Surface::ClipToCover(int& x0, int& y0, int& x1, int& y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, tiles_->coverW);
  y1 = std::min(y1, tiles_->coverH);
  return x0 < x1 && y0 < y1;
}

void Surface::MarkDrawn(int x0, int y0, int x1, int y1) {
  TiledStore& t = *tiles_;
  x0 = std::max(x0, storeX_);
  y0 = std::max(y0, storeY_);
  x1 = std::min(x1, storeX_ + storeW_);
  y1 = std::min(y1, storeY_ + storeH_);
  if (x0 >= x1 || y0 >= y1) return;
  // Inside the window, so inside the cover: no negative coordinates.
  const unsigned tx0 = static_cast<unsigned>(x0) / kTile - t.wx0, tx1 = static_cast<unsigned>(x1 - 1) / kTile - t.wx0;
  const unsigned ty0 = static_cast<unsigned>(y0) / kTile - t.wy0, ty1 = static_cast<unsigned>(y1 - 1) / kTile - t.wy0;
  const uint64_t row = ((uint64_t{2} << (tx1 - tx0)) - 1) << tx0;
  for (unsigned ty = ty0; ty <= ty1; ++ty) t.dirty |= row << (ty * kWindowTiles);
  if (t.since.valid && !t.since.busy) t.Touch(x0, y0, x1, y1);
}

void Surface::RefreshFrom(int x, int y, int w, int h, const Surface& from, uint64_t key) {
  if (!tiles_ || &from == this) {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
    return;
  }
  TiledStore& t = *tiles_;
  TiledStore::Since& s = t.since;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  const bool inCover = w > 0 && h > 0 && ClipToCover(x0, y0, x1, y1);
  auto copy = [&](int a, int b, int c, int d) {
    if (a < c && b < d) BitBlt(*this, a, b, c - a, d - b, from, a, b, RasterOp::SrcCopy);
  };
  s.busy = true;
  if (inCover && s.valid && s.source == &from && s.key[0] == from.Version() && s.key[1] == key &&
      WindowHolds(x0, y0, x1, y1)) {
    // The part of the square that was not in the last one, then what was
    // drawn over the part that was.
    const int ix0 = std::max(x0, s.x0), iy0 = std::max(y0, s.y0), ix1 = std::min(x1, s.x1), iy1 = std::min(y1, s.y1);
    if (ix0 >= ix1 || iy0 >= iy1) {
      copy(x0, y0, x1, y1);
    } else {
      copy(x0, y0, x1, iy0);
      copy(x0, iy1, x1, y1);
      copy(x0, iy0, ix0, iy1);
      copy(ix1, iy0, x1, iy1);
      for (int k = 0; k < s.n; ++k) {
        const auto& r = s.drawn[static_cast<size_t>(k)];
        copy(std::max(r[0], x0), std::max(r[1], y0), std::min(r[2], x1), std::min(r[3], y1));
      }
    }
  } else {
    BitBlt(*this, x, y, w, h, from, x, y, RasterOp::SrcCopy);
  }
  s.busy = false;
  s.valid = inCover && WindowHolds(x0, y0, x1, y1);
  s.source = &from;
  s.key[0] = from.Version();
  s.key[1] = key;
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  s.n = 0;
}

// Hands `fn` each horizontal run of storage in the rectangle, with the coordinates of its first
// pixel and its length. Without tiles, only the stored rectangle is reached; with them, the whole
// cover is. Tiles side by side are handled one after another, so y can step back between calls.
void Surface::SpansOf(int x, int y, int w, int h, Access access, SpanFn fn, void* context) {
  Changed();
  if (w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!tiles_) {
    x0 = std::max(x0, storeX_), x1 = std::min(x1, storeX_ + storeW_);
    y0 = std::max(y0, storeY_), y1 = std::min(y1, storeY_ + storeH_);
    for (int row = y0; row < y1 && x0 < x1; ++row)
      fn(context, &pixels_[static_cast<size_t>(row - storeY_) * storeW_ + (x0 - storeX_)], x0, row, x1 - x0);
    return;
  }
  if (!ClipToCover(x0, y0, x1, y1)) return;
  TiledStore& t = *tiles_;
  // A refresh of the view or a menu's background: the window follows it.
  constexpr int64_t kLarge = int64_t{128} * 128;
  // A fill moves the window only if it is large and fits in it from its first tile on: 128 by 128
  // reaches the limit of 16384 pixels, 200 by 60 does not. Others go to the tiles and leave the
  // window where it is.
  if (access == Access::Overwrite && !WindowHolds(x0, y0, x1, y1) && int64_t{x1 - x0} * (y1 - y0) >= kLarge &&
      x1 - FloorDiv(x0, kTile) * kTile <= kWindowTiles * kTile && y1 - FloorDiv(y0, kTile) * kTile <= kWindowTiles * kTile)
    MoveWindow(x0, y0, x1, y1, true);
  MarkDrawn(x0, y0, x1, y1);
  // Tile by tile; whole rows of the window at once.
  for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty) {
    const int r0 = std::max(y0, ty * kTile), r1 = std::min(y1, ty * kTile + kTile);
    int px = x0;
    while (px < x1) {
      const int tx = px / kTile;
      if (t.InWindow(tx, ty)) {
        // A window run may cross several tiles, since window rows are continuous in pixels_.
        const int end = std::min(x1, storeX_ + storeW_);
        for (int row = r0; row < r1; ++row)
          fn(context, &pixels_[static_cast<size_t>(row - storeY_) * storeW_ + (px - storeX_)], px, row, end - px);
        px = end;
        continue;
      }
      const int end = std::min(x1, tx * kTile + kTile);
      // True when every pixel the tile has inside the cover will be overwritten, which spares
      // loading its old contents. Under Access::Write the old pixels matter, so it stays false.
      const bool whole = access == Access::Overwrite && px == tx * kTile && r0 == ty * kTile &&
                         end == std::min(t.coverW, tx * kTile + kTile) && r1 == std::min(t.coverH, ty * kTile + kTile);
      TiledStore::Slot& slot = t.Writable(tx, ty, whole);
      for (int row = r0; row < r1; ++row)
        fn(context, &slot.px[static_cast<size_t>(row - ty * kTile) * kTile + (px - tx * kTile)], px, row, end - px);
      px = end;
    }
  }
}

// Gives direct access to a rectangle inside one tile, with the distance between rows in `stride`.
// It returns null without tiles, outside the cover or across a tile border, and `stride` is then
// left unset. The pointer is good only until the window moves or slots are taken again.
Color* Surface::TileRect(int x, int y, int w, int h, size_t& stride) {
  if (!tiles_ || w <= 0 || h <= 0 || x < 0 || y < 0) return nullptr;
  TiledStore& t = *tiles_;
  // Subtracting from the cover's size avoids the overflow that x + w could have.
  if (x > t.coverW - w || y > t.coverH - h) return nullptr;
  const int tx = x / kTile, ty = y / kTile;
  if ((x + w - 1) / kTile != tx || (y + h - 1) / kTile != ty) return nullptr;
  Changed();
  if (t.InWindow(tx, ty)) {
    MarkDrawn(x, y, x + w, y + h);
    stride = static_cast<size_t>(storeW_);
    return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
  }
  // Old pixels are loaded, because the caller may draw only some of them.
  TiledStore::Slot& slot = t.Writable(tx, ty, false);
  stride = kTile;
  return &slot.px[static_cast<size_t>(y - ty * kTile) * kTile + (x - tx * kTile)];
}

bool Surface::TileInWindow(int tx, int ty) const { return tiles_ && tiles_->InWindow(tx, ty); }

void Surface::RecordSprite(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
  Changed();
  tiles_->Record(tx, ty, ox, oy, sprite);
}

size_t Surface::RecordedSprites() const { return tiles_ ? tiles_->recorded : 0; }
size_t Surface::RecordBytes() const { return tiles_ ? tiles_->RecordBytes() : 0; }

int Surface::CoverWidth() const { return tiles_ ? tiles_->coverW : 0; }
int Surface::CoverHeight() const { return tiles_ ? tiles_->coverH : 0; }

// Brings a rectangle into the window and marks it as drawn ahead of the drawing itself. If it is
// larger than the window, only the part from its first tile on is held.
void Surface::Reach(int x, int y, int w, int h, Access access) {
  if (!tiles_ || w <= 0 || h <= 0) return;
  int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (!ClipToCover(x0, y0, x1, y1)) return;
  if (!WindowHolds(x0, y0, x1, y1)) MoveWindow(x0, y0, x1, y1, access == Access::Overwrite);
  MarkDrawn(x0, y0, x1, y1);
}

void Surface::MoveWindow(int x0, int y0, int x1, int y1, bool overwrite) {
  TiledStore& t = *tiles_;
  // What lay in the window may now be drawn without a mark.
  if (!t.since.busy) t.since.valid = false;
  constexpr int WT = kWindowTiles;
  // The rectangle in the middle of the window, as far as the cover allows.
  auto place = [](int a, int b, int tiles) {
    const int lo = CeilDiv(b, kTile) - WT, hi = a / kTile;
    int v = std::clamp(FloorDiv((a + b) / 2 - WT * kTile / 2, kTile), std::min(lo, hi), hi);
    return std::max(std::min(v, tiles - WT), 0);
  };
  const int nx0 = place(x0, x1, t.tilesX), ny0 = place(y0, y1, t.tilesY);
  const int nx1 = std::min(nx0 + WT, t.tilesX), ny1 = std::min(ny0 + WT, t.tilesY);

  // Write back what was drawn in the old window.
  for (int ty = t.wy0; ty < t.wy1; ++ty)
    for (int tx = t.wx0; tx < t.wx1; ++tx) {
      if (!(t.dirty >> ((ty - t.wy0) * WT + (tx - t.wx0)) & 1)) continue;
      TiledStore::Slot& s = t.SlotFor(tx, ty, false);
      s.used = ++t.clock;
      const int px = tx * kTile, py = ty * kTile;
      const int n = std::min(kTile, storeX_ + storeW_ - px), rows = std::min(kTile, storeY_ + storeH_ - py);
      for (int r = 0; r < rows; ++r)
        std::copy_n(&pixels_[static_cast<size_t>(py + r - storeY_) * storeW_ + (px - storeX_)], n,
                    &s.px[static_cast<size_t>(r) * kTile]);
    }

  t.wx0 = nx0, t.wy0 = ny0, t.wx1 = nx1, t.wy1 = ny1;
  t.dirty = 0;
  storeX_ = nx0 * kTile;
  storeY_ = ny0 * kTile;
  storeW_ = std::min(nx1 * kTile, t.coverW) - storeX_;
  storeH_ = std::min(ny1 * kTile, t.coverH) - storeY_;
  pixels_.resize(static_cast<size_t>(storeW_) * storeH_);

  for (int ty = ny0; ty < ny1; ++ty)
    for (int tx = nx0; tx < nx1; ++tx) {
      const int px = tx * kTile, py = ty * kTile;
      const int n = std::min(kTile, storeX_ + storeW_ - px), rows = std::min(kTile, storeY_ + storeH_ - py);
      const uint32_t tile = t.TileIndex(tx, ty);
      if (overwrite && px >= x0 && py >= y0 && px + n <= x1 && py + rows <= y1) {
        t.DropRecord(tile);
        continue;
      }
      const uint32_t s = t.slotOf[tile];
      if (TiledStore::IsSlot(s)) t.slots[s].used = ++t.clock;
      Color* at = &pixels_[static_cast<size_t>(py - storeY_) * storeW_ + (px - storeX_)];
      t.ReadRect(px, py, py + rows, n, at, static_cast<size_t>(storeW_));
      // What was recorded for the tile is drawn now; the tile is then
      // written back like any drawn in the window.
      if (t.HasRecord(tile)) {
        t.DrawOut(tile, at, static_cast<size_t>(storeW_));
        t.dirty |= uint64_t{1} << ((ty - ny0) * WT + (tx - nx0));
      }
    }
}

void Surface::ReadTiledRow(int x, int y, int count, Color* out) const {
  // Reading a tile draws out its record: the pixels it shows stay the same.
  TiledStore& t = *tiles_;
  if (y < 0 || y >= t.coverH) {
    std::fill_n(out, count, Color{0});
    return;
  }
  const bool rowInWindow = y >= storeY_ && y < storeY_ + storeH_;
  int px = x;
  const int end = x + count;
  while (px < end) {
    int n;
    if (px < 0 || px >= t.coverW) {
      n = px < 0 ? std::min(end, 0) - px : end - px;
      std::fill_n(out, n, Color{0});
    } else if (rowInWindow && px >= storeX_ && px < storeX_ + storeW_) {
      n = std::min(end, storeX_ + storeW_) - px;
      std::copy_n(&pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (px - storeX_)], n, out);
    } else {
      int stop = std::min({end, (px / kTile + 1) * kTile, t.coverW});
      if (rowInWindow && px < storeX_) stop = std::min(stop, storeX_);
      n = stop - px;
      t.ReadTileSpan(px, y, n, out);
    }
    out += n;
    px += n;
  }
}

// Stores the whole area and fills it with `bg`, dropping any tiles or source.
void Surface::Resize(int width, int height, Color bg) {
  Changed();
  tiles_.reset();
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  source_ = nullptr;
  storeX_ = 0;
  storeY_ = 0;
  storeW_ = width_;
  storeH_ = height_;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

// Sets the size without storing pixels. Clearing a vector keeps its memory, so shrink_to_fit asks
// for it back.
void Surface::SetArea(int width, int height, Color bg) {
  Changed();
  tiles_.reset();
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  background = bg;
  source_ = nullptr;
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

// Stores just a part of the area, refilled with `bg`. Both edges are clamped: in an area 100 wide,
// x = -10 and w = 50 store columns 0 to 39.
void Surface::SetStorageWindow(int x, int y, int w, int h, Color bg) {
  Changed();
  tiles_.reset();
  int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  int x1 = std::clamp(x + w, 0, width_), y1 = std::clamp(y + h, 0, height_);
  source_ = nullptr;
  background = bg;
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = x1 - x0;
  storeH_ = y1 - y0;
  pixels_.assign(static_cast<size_t>(storeW_) * storeH_, bg);
}

// Moves the stored rectangle and keeps the pixels common to the old and new place; the rest
// becomes `background`. With `beyondArea` it may reach outside the surface's area.
void Surface::MoveStorageWindow(int x, int y, int w, int h, bool beyondArea, bool discard) {
  Changed();
  tiles_.reset();
  int x0 = x, y0 = y, x1 = x + std::max(0, w), y1 = y + std::max(0, h);
  if (!beyondArea) {
    x0 = std::clamp(x0, 0, width_);
    y0 = std::clamp(y0, 0, height_);
    x1 = std::clamp(x1, 0, width_);
    y1 = std::clamp(y1, 0, height_);
  }
  source_ = nullptr;
  if (x0 == storeX_ && y0 == storeY_ && x1 - x0 == storeW_ && y1 - y0 == storeH_) return;
  const int nw = x1 - x0, nh = y1 - y0;
  const size_t n = static_cast<size_t>(nw) * nh;
  if (discard) {
    // With an equal pixel count the old contents stay, now at other coordinates, so the caller has
    // to redraw them.
    if (pixels_.size() != n) pixels_.assign(n, background);
  } else {
    std::vector<Color> moved(n, background);
    int ax = std::max(x0, storeX_), bx = std::min(x1, storeX_ + storeW_);
    int ay = std::max(y0, storeY_), by = std::min(y1, storeY_ + storeH_);
    // Going from columns 0 to 99 to columns 30 to 129, the 70 shared columns land at the start of
    // each new row.
    for (int yy = ay; yy < by && ax < bx; ++yy) {
      const Color* from = &pixels_[static_cast<size_t>(yy - storeY_) * storeW_ + (ax - storeX_)];
      std::copy(from, from + (bx - ax), &moved[static_cast<size_t>(yy - y0) * nw + (ax - x0)]);
    }
    pixels_.swap(moved);
  }
  storeX_ = x0;
  storeY_ = y0;
  storeW_ = nw;
  storeH_ = nh;
}

void Surface::SetGenerator(RowGenerator generator) {
  // An empty function gives a null source, which leaves the surface without pixels.
  SetSource(generator ? std::make_shared<FunctionSource>(std::move(generator)) : nullptr);
}

// Rows are computed on each read from now on, so stored pixels are released; the area stays.
void Surface::SetSource(std::shared_ptr<RowSource> source) {
  Changed();
  tiles_.reset();
  source_ = std::move(source);
  storeX_ = storeY_ = storeW_ = storeH_ = 0;
  pixels_.clear();
  pixels_.shrink_to_fit();
}

Color* Surface::StoredPixel(int x, int y) {
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  Changed();
  // The caller may go on writing along the row from this pointer, so up to kTile pixels are
  // marked. Writes beyond that or on other rows need marking of their own.
  if (tiles_) MarkDrawn(x, y, std::min(x + kTile, storeX_ + storeW_), y + 1);
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}
const Color* Surface::StoredPixel(int x, int y) const {
  // A lazy view has to be filled before its storage is handed out.
  if (lazyFrom_) Materialize();
  if (x < storeX_ || y < storeY_ || x >= storeX_ + storeW_ || y >= storeY_ + storeH_) return nullptr;
  return &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (x - storeX_)];
}

Color Surface::Get(int x, int y) const {
  Color c = 0;
  ReadRow(x, y, 1, &c);
  return c;
}

void Surface::Set(int x, int y, Color c) {
  Changed();
  // On a tiled surface the pixel may lie outside the window, where StoredPixel would return null.
  if (tiles_) {
    ForEachSpan(x, y, 1, 1, Access::Overwrite, [c](Color* p, int, int, int) { *p = c; });
    return;
  }
  if (Color* p = StoredPixel(x, y)) *p = c;
}

// Fills all `count` entries whatever the position, so callers need no clipping of their own.
void Surface::ReadRow(int x, int y, int count, Color* out) const {
  if (count <= 0) return;
  if (lazyFrom_) Materialize();
  if (tiles_) {
    ReadTiledRow(x, y, count, out);
    return;
  }
  // The readable span of this row: the drawing area for a composed surface,
  // the stored rectangle otherwise.
  int a = x, b = x;
  if (source_) {
    if (y >= 0 && y < height_) {
      a = std::max(x, 0);
      b = std::min(x + count, width_);
    }
  } else if (y >= storeY_ && y < storeY_ + storeH_) {
    a = std::max(x, storeX_);
    b = std::min(x + count, storeX_ + storeW_);
  }
  // Also the case for a row above or below the readable part, where a and b both stayed at x.
  if (a >= b) {
    std::fill(out, out + count, Color{0});
    return;
  }
  // With columns 0 to 9 stored, x = -5 and count 20 give 5 zeros, 10 pixels and 5 zeros.
  std::fill(out, out + (a - x), Color{0});
  std::fill(out + (b - x), out + count, Color{0});
  if (source_) {
    source_->Row(a, y, b - a, out + (a - x));
    return;
  }
  const Color* src = &pixels_[static_cast<size_t>(y - storeY_) * storeW_ + (a - storeX_)];
  std::copy(src, src + (b - a), out + (a - x));
}

// Copies or combines a rectangle. The destination is clipped by its spans, and source pixels that
// cannot be read count as 0.
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
  if (w <= 0 || h <= 0) return;
  // Overlapping copies within one surface must read before they write.
  if (&dst == &src) {
    Surface copy(w, h);
    for (int r = 0; r < h; ++r) src.ReadRow(sx, sy + r, w, copy.StoredPixel(0, r));
    BitBlt(dst, dx, dy, w, h, copy, 0, 0, op);
    return;
  }
  std::vector<Color> scratch;
  // Generated and tiled sources have no single stored rectangle to point into, so they go through
  // ReadRow.
  const bool direct = !src.HasGenerator() && !src.Tiled();
  dst.ForEachSpan(dx, dy, w, h, op == RasterOp::SrcCopy ? Surface::Access::Overwrite : Surface::Access::Write,
                  [&](Color* d, int x, int y, int n) {
                    // The span may start inside the rectangle after clipping, so its source
                    // position is worked out afresh: with dx = 10 and sx = 100, x = 15 reads 105.
                    const int rx = sx + (x - dx), ry = sy + (y - dy);
                    if (op == RasterOp::SrcCopy) {
                      src.ReadRow(rx, ry, n, d);
                      return;
                    }
                    // Read straight from the source's storage when the whole span is there.
                    const Color* s = direct ? src.StoredPixel(rx, ry) : nullptr;
                    // Storage is one rectangle, so if both ends of the span are stored, everything
                    // between them is too.
                    if (!s || !src.StoredPixel(rx + n - 1, ry)) {
                      scratch.resize(static_cast<size_t>(n));
                      src.ReadRow(rx, ry, n, scratch.data());
                      s = scratch.data();
                    }
                    if (op == RasterOp::SrcAnd)
                      for (int i = 0; i < n; ++i) d[i] &= s[i];
                    else
                      for (int i = 0; i < n; ++i) d[i] ^= s[i];
                  });
}

// Both corners belong to the box and may come in either order: x from 2 to 5 is 4 columns. Sizes
// are worked out in 64 bits, and a box too large for int draws nothing.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Color c) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t w = int64_t{x2} - x1 + 1, h = int64_t{y2} - y1 + 1;
  if (w > INT32_MAX || h > INT32_MAX) return;
  s.ForEachSpan(x1, y1, static_cast<int>(w), static_cast<int>(h), Surface::Access::Overwrite,
                [c](Color* row, int, int, int n) { std::fill_n(row, n, c); });
}

void DrawCircle(Surface& s, int cx, int cy, int radius, Color c) {
  const int r2 = radius * radius;
  // For radius 3, squared distances from 5 to 9 form the rim and 0 to 4 the inside. Radius 0 gives
  // one pixel in fillColor, since 0 is not above the inner limit of 1.
  const int inner = (radius - 1) * (radius - 1);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int d = dx * dx + dy * dy;
      if (d > r2) continue;
      // The rim is the ring a pen of one pixel draws; inside it the fill.
      s.Set(cx + dx, cy + dy, d > inner ? c : s.fillColor);
    }
}

}  // namespace lv

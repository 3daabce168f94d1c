// SPDX-License-Identifier: MIT
// The tiled view buffer's storage, the parts that are calls of their own: a
// copy of the whole store, tiles leaving memory (packed as their
// differences from the level image, spilled to the unlinked file, read
// back, released), and a sprite's record added to its tile's.
#include "gfx/tiled_store.h"

namespace lv {

std::unique_ptr<TiledStore> TiledStore::Clone() const {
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

const uint32_t* TiledStore::Words(const Packed& p, std::vector<uint32_t>& scratch) const {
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

std::vector<uint32_t> TiledStore::Differences(const Slot& slot, size_t limit, bool& allInitial) const {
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
    // Most rows of most tiles show the level image as it is.
    if (std::memcmp(row, from, static_cast<size_t>(n) * sizeof(Color)) == 0) {
      if (allInitial) allInitial = std::all_of(row, row + n, [&](Color c) { return c == initial; });
      continue;
    }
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

void TiledStore::Evict(Slot& slot) {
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

bool TiledStore::SpillOut(Packed& p, const std::vector<uint32_t>& w) {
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

void TiledStore::Release(uint32_t state) {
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

void TiledStore::Record(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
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
    fresh.cap = kMinCap + ((tile * 2654435761u) >> 24);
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
    Compact(rec);
    if (rec.entries.size() > rec.cap - rec.cap / 4) Flush(tx, ty);
  } else {
    for (int k = 0; k < 4 && (recorded > kMaxRecorded || liveRecords > kMaxRecords); ++k) {
      sweep = (sweep + 1) % records.size();
      if (records[sweep].entries.empty()) continue;
      const uint32_t t = records[sweep].tile;
      Flush(static_cast<int>(t % tilesX), static_cast<int>(t / tilesX));
    }
  }
}

}  // namespace lv

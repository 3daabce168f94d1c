// SPDX-License-Identifier: MIT
// The tiled view buffer's storage, the parts that are calls of their own: a
// copy of the whole store, tiles leaving memory (packed as their
// differences from the level image, spilled to the unlinked file, read
// back, released), and a sprite's record added to its tile's.
#include "gfx/tiled_store.h"

namespace lv {

// Moves tiles and sprite records between memory, a packed form and the spill file, with slotOf
// giving each tile's present state. Evict turns a slot's pixels into differences from the level
// image, and Keep stores them in `packed`, or in the file once memory is over its budget. Record
// collects sprites per tile; when there are too many, records are drawn out or stowed through Keep
// as well. Words reads a packed entry from either place, and Release gives its index back for
// reuse.
std::unique_ptr<TiledStore> TiledStore::Clone() const {
  auto c = std::make_unique<TiledStore>();
  c->coverW = coverW, c->coverH = coverH, c->tilesX = tilesX, c->tilesY = tilesY;
  c->initial = initial, c->level = level, c->levelW = levelW, c->levelH = levelH;
  c->maxSlots = maxSlots, c->maxPackedBytes = maxPackedBytes, c->slotOf = slotOf, c->clock = clock;
  c->counts = counts;
  c->wx0 = wx0, c->wy0 = wy0, c->wx1 = wx1, c->wy1 = wy1;
  c->dirty = dirty;
  c->recordOf = recordOf, c->records = records, c->freeRecords = freeRecords, c->shapes = shapes;
  c->recorded = recorded, c->liveRecords = liveRecords, c->stowed = stowed;
  c->slots.resize(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    c->slots[i].px = std::make_unique<Color[]>(static_cast<size_t>(T) * T);
    std::copy_n(slots[i].px.get(), static_cast<size_t>(T) * T, c->slots[i].px.get());
    c->slots[i].tile = slots[i].tile;
    c->slots[i].used = slots[i].used;
  }
  // The copy keeps every record in its own memory: it shares no file.
  c->packed.resize(packed.size());
  // Indices stay as they were, since the copied slotOf refers to entries of `packed` by number;
  // free entries stay empty.
  c->freePacked = freePacked;
  for (size_t i = 0; i < packed.size(); ++i) {
    const size_t n = packed[i].Count();
    if (!n) continue;
    const uint32_t* w = Words(static_cast<uint32_t>(i));
    c->packed[i].words = std::unique_ptr<uint32_t[]>(new uint32_t[n]);
    std::copy_n(w, n, c->packed[i].words.get());
    c->packed[i].size = static_cast<uint32_t>(n);
    c->packed[i].base = packed[i].base;
    // What the original had spilled now counts as memory, so the copy may start above
    // maxPackedBytes.
    c->packedBytes += PackedCost(n);
  }
  return c;
}

// A nonzero size means the words are in memory. Otherwise they come from the file through a buffer
// that holds one record, so the pointer lasts only until another spilled record is read.
const uint32_t* TiledStore::Words(uint32_t index) const {
  const Packed& p = packed[index];
  if (p.size) return p.words.get();
  if (readIndex != index) {
    // Cleared before the read, so that a read that fails leaves no index claiming a half-filled
    // buffer.
    readIndex = kNoRecord;
    spill->Get(p.file, readWords);
    readIndex = index;
  }
  return readWords.data();
}

// The first T + 1 words are offsets: row r's runs lie from w[r] to w[r + 1]. A run is a word with
// its column and length, followed by its colours unless it is all `initial`. Three pixels from
// column 10 give 10 | 3 << 8 = 778 and three colours. An empty result means the limit was passed,
// and allInitial then covers only the rows reached.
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
      // A row equal to the level image may still hold other colours than `initial`, so it has to
      // be tested too.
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
      // A run ends at a pixel that matches the level image, or where `initial` pixels meet others,
      // since only the former go without stored colours.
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
  // Rows below the cover become empty, and the last offset closes the final row.
  for (int r = rows; r <= T; ++r) w[static_cast<size_t>(r)] = static_cast<uint32_t>(w.size());
  return w;
}

void TiledStore::Evict(Slot& slot) {
  // The pixels alone are not what the tile shows while a record is pending, so it is drawn in
  // before they are compared.
  if (HasRecord(slot.tile)) DrawOut(slot.tile, slot.px.get(), T);
  constexpr size_t kWholeWords = size_t{T} * T;
  Base base = kFromLevel;
  bool allInitial = false;
  std::vector<uint32_t> w = Differences(slot, kWholeWords, allInitial);
  uint32_t& state = slotOf[slot.tile];
  // T + 1 words are offsets without a run: the tile equals the level image and needs no storage.
  // An empty result must not count as all `initial`, as its scan stopped early.
  if (w.size() == T + 1 || (allInitial && !w.empty())) {
    state = w.size() == T + 1 ? kLevel : kNever;
    ++counts.dropped;
    return;
  }
  if (w.empty()) {
    // The differences would take more words than the pixels themselves, so the pixels are kept as
    // they are.
    w.assign(slot.px.get(), slot.px.get() + kWholeWords);
    base = kWhole;
  }
  state = kPacked | Keep(std::move(w), base);
}

uint32_t TiledStore::Keep(std::vector<uint32_t> w, Base base) {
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
  const bool tile = base != kRecord;
  const size_t bytes = PackedCost(w.size());
  // The file is tried only when this entry would pass the budget. A spilled entry keeps size 0,
  // which is how Words and Release tell it from one in memory.
  if (packedBytes + bytes > maxPackedBytes && SpillOut(p, w)) {
    ++(tile ? counts.spilled : counts.recordsSpilled);
  } else {
    // No file to spill to: memory rather than a lost pixel.
    p.words = std::unique_ptr<uint32_t[]>(new uint32_t[w.size()]);
    std::copy(w.begin(), w.end(), p.words.get());
    p.size = static_cast<uint32_t>(w.size());
    packedBytes += bytes;
    counts.packedBytesPeak = std::max(counts.packedBytesPeak, packedBytes);
    ++(tile ? counts.packed : counts.recordsPacked);
  }
  return index;
}

bool TiledStore::SpillOut(Packed& p, const std::vector<uint32_t>& w) {
  if (!spill) spill = std::make_unique<SpillFile>();
  if (!spill->Put(w.data(), static_cast<uint32_t>(w.size()), p.file)) return false;
  counts.spilledBytesPeak = std::max<size_t>(counts.spilledBytesPeak, spill->End());
  return true;
}

void TiledStore::Release(uint32_t state) {
  if (!IsPacked(state)) return;
  // The index will be handed out again, and the read buffer would otherwise pass for the new
  // entry's words.
  if (readIndex == state - kPacked) readIndex = kNoRecord;
  Packed& p = packed[state - kPacked];
  if (p.size) {
    packedBytes -= PackedCost(p.size);
    p.words.reset();
    p.size = 0;
  } else if (p.file.words) {
    spill->Free(p.file);
  }
  p.file = {};
  freePacked.push_back(state - kPacked);
}

void TiledStore::Record(int tx, int ty, int ox, int oy, const std::shared_ptr<const MaskedSprite>& sprite) {
  const Entry e{ShapeIndex(sprite), static_cast<int8_t>(ox), static_cast<int8_t>(oy), 0};
  const uint32_t tile = TileIndex(tx, ty);
  // The index per tile comes with the first record (a load need not pay
  // for it).
  if (recordOf.empty()) recordOf.assign(slotOf.size(), kNoRecord);
  // A stowed record has to come back first, so that the new sprite goes after its older entries;
  // this may also set recordOf, which is read next.
  Unstow(tile);
  const uint32_t at = recordOf[tile] == kNoRecord ? NewRecord(tile) : recordOf[tile];
  Recorded& rec = records[at];
  // The same sprite drawn again where it was changes nothing.
  const uint32_t key = KeyOf(e);
  if (rec.last == key) return;
  rec.last = key;
  rec.entries.push_back(e);
  ++recorded;
  if (rec.entries.size() >= rec.cap) {
    Compact(rec);
    // With a cap of 200, a record still above 150 entries after compaction is drawn out, as it
    // would soon be full again.
    if (rec.entries.size() > rec.cap - rec.cap / 4) Flush(tx, ty);
  } else {
    // At most four places of the list are visited per sprite, empty ones included, which spreads
    // the work over many calls.
    for (int k = 0; k < 4 && (recorded > kMaxRecorded || liveRecords > kMaxRecords); ++k) {
      sweep = (sweep + 1) % records.size();
      if (records[sweep].entries.empty()) continue;
      // A tile without pixels in memory keeps its record as it is, out of
      // memory: a trail is a few hundred bytes as a record, kilobytes as
      // pixels.
      const uint32_t t = records[sweep].tile;
      if (IsSlot(slotOf[t]))
        Flush(static_cast<int>(t % tilesX), static_cast<int>(t / tilesX));
      else
        Stow(t);
    }
  }
}


uint32_t TiledStore::NewRecord(uint32_t tile) {
  uint32_t at;
  if (!freeRecords.empty()) {
    at = freeRecords.back();
    freeRecords.pop_back();
  } else {
    at = static_cast<uint32_t>(records.size());
    records.emplace_back();
  }
  Recorded& fresh = records[at];
  fresh.tile = tile;
  // The top byte of the product adds 0 to 255, which keeps the cap within kMinCap to kMaxCap: tile
  // 1 gets 192 + 158 = 350, tile 2 gets 192 + 60 = 252.
  fresh.cap = kMinCap + ((tile * 2654435761u) >> 24);
  ++liveRecords;
  recordOf[tile] = at;
  return at;
}

void TiledStore::Stow(uint32_t tile) {
  Recorded& rec = records[recordOf[tile]];
  Compact(rec);
  std::vector<uint32_t> w;
  w.reserve(rec.entries.size() + 1);
  // The first word saves the state beneath the record, which may itself be a packed entry with the
  // tile's pixels. It is read before slotOf is overwritten below.
  w.push_back(slotOf[tile]);
  for (const Entry& e : rec.entries) w.push_back(KeyOf(e));
  DropRecord(tile);
  slotOf[tile] = kPacked | Keep(std::move(w), kRecord);
  ++stowed;
}

void TiledStore::UnstowRecord(uint32_t tile) {
  const uint32_t state = slotOf[tile];
  const size_t n = packed[state - kPacked].Count();
  const uint32_t* w = Words(state - kPacked);
  if (recordOf.empty()) recordOf.assign(slotOf.size(), kNoRecord);
  Recorded& rec = records[NewRecord(tile)];
  rec.entries.reserve(n - 1);
  for (size_t i = 1; i < n; ++i) rec.entries.push_back(EntryOf(w[i]));
  rec.last = n > 1 ? w[n - 1] : kNoKey;
  recorded += n - 1;
  const uint32_t under = w[0];
  // Only now, as `w` points into the entry's own words or the read buffer, and Release lets go of
  // both.
  Release(state);
  slotOf[tile] = under;
  --stowed;
}

void TiledStore::UnstowAll() {
  for (uint32_t tile = 0; stowed && tile < slotOf.size(); ++tile) Unstow(tile);
}

}  // namespace lv

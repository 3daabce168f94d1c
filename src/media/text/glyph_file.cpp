// SPDX-License-Identifier: MIT
#include "media/text/glyph_file.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "base/codepage.h"
#include "base/files.h"
#include "media/text/glyph_runs.h"

namespace lv {

namespace {

// Checks a packed glyph file once, then draws text from it, unpacking glyphs only as they are
// needed. Open reads the file and hands its bytes to FromBytes, which walks them to the end and
// notes for each size where its glyphs start. Print looks up the size, gets each character's glyph
// through Impl::Get and fills its runs while moving the pen. Unpacking does no bounds checks of
// its own: it relies on FromBytes having stepped over every glyph it recorded.
constexpr std::string_view kMagic = "LVGLYPH1";
constexpr size_t kHeader = 8;  // bytes before a glyph's bits

struct Glyph {
  int advance = 0;
  std::vector<GlyphRun> spans;
};

struct Entry {
  char32_t cp;
  size_t offset;  // of the glyph's header in the file
};

// Offsets, not pointers, lead into Impl::bytes. The cache holds only glyphs the file has; the
// missing-glyph shape is unpacked once and kept apart, so unknown characters add no cache entries.
struct Size {
  int ascent = 0;
  size_t missing = 0;          // offset of the missing-glyph shape
  std::vector<Entry> entries;  // by rising code point
  std::unordered_map<char32_t, Glyph> cache;
  Glyph missingGlyph;
  bool missingReady = false;
};

// Rounds the box's bits up to whole bytes: 9 x 3 is 27 bits, so (27 + 7) / 8 = 4 bytes.
size_t BitBytes(const unsigned char* h) { return (static_cast<size_t>(h[6]) * h[7] + 7) / 8; }

}  // namespace

struct GlyphFileText::Impl {
  std::string bytes;
  std::unordered_map<int, Size> sizes;

  const unsigned char* At(size_t offset) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  }

  Glyph Unpack(size_t offset) const {
    const unsigned char* h = At(offset);
    Glyph g;
    g.advance = static_cast<int8_t>(h[3]);
    const int left = static_cast<int8_t>(h[4]), top = static_cast<int8_t>(h[5]);
    const int w = h[6], rows = h[7];
    const unsigned char* bits = h + kHeader;
    // Rows follow each other without padding, so a row may start inside a byte: with w = 5, row 1
    // column 2 is bit 7, the lowest bit of byte 0.
    auto bit = [&](int i) { return (bits[i >> 3] >> (7 - (i & 7))) & 1; };
    for (int r = 0; r < rows; ++r) {
      int c = 0;
      while (c < w) {
        if (!bit(r * w + c)) {
          ++c;
          continue;
        }
        const int start = c;
        while (c < w && bit(r * w + c)) ++c;
        // The end is exclusive: bits 01101 with left = 1 give the runs 2 to 4 and 5 to 6.
        g.spans.push_back({top + r, left + start, left + c});
      }
    }
    return g;
  }

  // Null only when the size is absent. The pointer outlives later calls, since an unordered_map
  // keeps its elements in place when it grows.
  const Glyph* Get(int points, char32_t cp) {
    auto s = sizes.find(points);
    if (s == sizes.end()) return nullptr;
    Size& size = s->second;
    auto cached = size.cache.find(cp);
    if (cached != size.cache.end()) return &cached->second;
    auto e = std::lower_bound(size.entries.begin(), size.entries.end(), cp,
                              [](const Entry& a, char32_t b) { return a.cp < b; });
    if (e == size.entries.end() || e->cp != cp) {
      if (!size.missingReady) {
        size.missingGlyph = Unpack(size.missing);
        size.missingReady = true;
      }
      return &size.missingGlyph;
    }
    return &size.cache.emplace(cp, Unpack(e->offset)).first->second;
  }
};

GlyphFileText::GlyphFileText(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
GlyphFileText::~GlyphFileText() = default;

Result<std::unique_ptr<GlyphFileText>> GlyphFileText::FromBytes(std::string bytes) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  const std::string& b = impl->bytes;
  size_t pos = 0;
  // The subtraction is unsigned, so pos must never pass the end; each step forward is checked
  // first.
  auto have = [&](size_t n) { return b.size() - pos >= n; };
  auto byte = [&] { return static_cast<unsigned char>(b[pos++]); };
  auto bad = [&](const std::string& why) {
    return ContentProblem("not a glyph file: " + why + " at byte " + std::to_string(pos));
  };
  // Steps over one glyph's header and bits, noting where it starts.
  auto glyph = [&](size_t& offset) {
    // The header must be whole before BitBytes reads the width and height in it.
    if (!have(kHeader)) return false;
    offset = pos;
    const size_t bits = BitBytes(impl->At(pos));
    pos += kHeader;
    if (!have(bits)) return false;
    pos += bits;
    return true;
  };
  if (b.compare(0, kMagic.size(), kMagic) != 0) return bad("no signature");
  pos = kMagic.size();
  if (!have(1)) return bad("cut off");
  const int count = byte();
  for (int i = 0; i < count; ++i) {
    if (!have(6)) return bad("cut off");
    const int points = byte();
    Size size;
    size.ascent = static_cast<int8_t>(byte());
    uint32_t glyphs = 0;
    for (int k = 0; k < 4; ++k) glyphs |= static_cast<uint32_t>(byte()) << (8 * k);
    if (points == 0 || impl->sizes.count(points)) return bad("a size given twice or 0");
    if (!glyph(size.missing)) return bad("cut off");
    // Each glyph takes at least its 8-byte header, so 80 bytes left allow at most 10. Checking
    // this first keeps a false count from making reserve ask for a huge block.
    if (glyphs > (b.size() - pos) / kHeader) return bad("more glyphs than bytes");
    size.entries.reserve(glyphs);
    for (uint32_t g = 0; g < glyphs; ++g) {
      size_t offset = 0;
      if (!glyph(offset)) return bad("cut off");
      const unsigned char* h = impl->At(offset);
      const char32_t cp = h[0] | (h[1] << 8) | (h[2] << 16);
      // Strictly rising order also rules out duplicates, and the binary searches in Get and
      // HasGlyph depend on it.
      if (!size.entries.empty() && cp <= size.entries.back().cp) return bad("code points out of order");
      size.entries.push_back({cp, offset});
    }
    impl->sizes.emplace(points, std::move(size));
  }
  if (pos != b.size()) return bad("bytes after the last size");
  return std::unique_ptr<GlyphFileText>(new GlyphFileText(std::move(impl)));
}

Result<std::unique_ptr<GlyphFileText>> GlyphFileText::Open(const std::string& path) {
  Result<FilePrefix> read = ReadFilePrefix(path, kPictureLimit);
  if (!read) {
    FileProblem problem = read.problem();
    problem.doing = "cannot read the glyph file";
    return problem;
  }
  FilePrefix& file = read.value();
  // A cut-off prefix is reported as too large here, before FromBytes could call it a malformed
  // file.
  if (file.truncated) {
    FileProblem problem{path, "larger than " + SizeText(kPictureLimit)};
    problem.doing = "cannot read the glyph file";
    return problem;
  }
  Result<std::unique_ptr<GlyphFileText>> text = FromBytes(std::move(file.bytes));
  if (!text) {
    FileProblem problem = text.problem();
    problem.path = path;
    return problem;
  }
  return text;
}

bool GlyphFileText::HasSize(int points) const { return impl_->sizes.count(points) != 0; }

bool GlyphFileText::HasGlyph(int points, char32_t cp) const {
  auto s = impl_->sizes.find(points);
  if (s == impl_->sizes.end()) return false;
  const auto& e = s->second.entries;
  auto it = std::lower_bound(e.begin(), e.end(), cp, [](const Entry& a, char32_t b) { return a.cp < b; });
  return it != e.end() && it->cp == cp;
}

// Draws as FreeTypeText::Print does: the same baseline, pen and clipping.
void GlyphFileText::Print(Canvas& dst, int x, int y, int points, Color color, const std::string& utf8) {
  if (points <= 0) return;
  auto s = impl_->sizes.find(points);
  if (s == impl_->sizes.end()) return;
  const int baseline = y + s->second.ascent;
  int pen = x;
  for (char32_t cp : DecodeUtf8(utf8)) {
    // Get cannot return null here, as the size was found above. A character without a glyph still
    // moves the pen, by the missing-glyph shape's advance.
    const Glyph& g = *impl_->Get(points, cp);
    FillGlyphRuns(dst, pen, baseline, g.spans, color);
    pen += g.advance;
  }
}

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "media/pictures/gif.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "media/pictures/picture_codecs.h"
#include "media/pictures/picture_damage.h"

namespace lv {

namespace {

class Reader {
 public:
  Reader(std::string_view b, const std::string& path) : b_(b), path_(path) {}
  uint8_t U8() {
    if (at_ >= b_.size()) Bad("the file ends early");
    return static_cast<uint8_t>(b_[at_++]);
  }
  uint32_t U16() {
    uint32_t lo = U8();
    return lo | (static_cast<uint32_t>(U8()) << 8);
  }
  void Skip(size_t n) {
    if (n > b_.size() - at_) Bad("the file ends early");
    at_ += n;
  }
  // The data sub-blocks up to their terminator, joined.
  std::string SubBlocks() {
    std::string out;
    for (;;) {
      uint8_t n = U8();
      if (n == 0) return out;
      if (n > b_.size() - at_) Bad("the file ends inside the picture data");
      out.append(b_.substr(at_, n));
      at_ += n;
    }
  }
  [[noreturn]] void Bad(const std::string& why) const { Damaged(path_, "damaged GIF picture (" + why + ")"); }

 private:
  std::string_view b_;
  const std::string& path_;
  size_t at_ = 0;
};

using Palette = std::vector<Color>;

Palette ReadPalette(Reader& r, uint8_t flags) {
  Palette p(static_cast<size_t>(2) << (flags & 7));
  for (Color& c : p) {
    uint32_t red = r.U8(), green = r.U8(), blue = r.U8();
    c = Rgb(red, green, blue);
  }
  return p;
}

// LZW as GIF writes it: codes of growing width from the low bits up, a clear
// code, an end code, and a table of at most 4096 entries that stops growing
// when full. Every code is checked against the table, so no damage reaches
// outside it. Returns the frame's colour indices, row by row as stored.
std::vector<uint8_t> Decompress(const std::string& data, int minSize, size_t pixels, const Reader& r) {
  // Encoders write 2 to 8.
  if (minSize < 2 || minSize > 8) r.Bad("bad code size");
  const int clear = 1 << minSize, end = clear + 1;
  std::vector<uint16_t> prefix(4096);
  std::vector<uint8_t> suffix(4096), first(4096);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> out;
  out.reserve(pixels);
  std::vector<uint8_t> stack;
  int width = minSize + 1, next = clear + 2, previous = -1;
  size_t bit = 0;
  const size_t bits = data.size() * 8;
  while (out.size() < pixels && bit + static_cast<size_t>(width) <= bits) {
    int code = 0;
    for (int k = 0; k < width; ++k, ++bit)
      code |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << k;
    if (code == clear) {
      width = minSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code >= clear) r.Bad("a code before any pixel");
      out.push_back(static_cast<uint8_t>(code));
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= 4096)) r.Bad("a code past the table");
    // A code equal to the next entry names the previous string and its own
    // first pixel.
    int walk = code;
    uint8_t firstPixel = code == next ? first[previous] : first[code];
    stack.clear();
    if (code == next) {
      stack.push_back(firstPixel);
      walk = previous;
    }
    while (walk >= clear) {
      stack.push_back(suffix[walk]);
      walk = prefix[walk];
    }
    stack.push_back(static_cast<uint8_t>(walk));
    for (auto it = stack.rbegin(); it != stack.rend() && out.size() < pixels; ++it) out.push_back(*it);
    if (next < 4096) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = firstPixel;
      first[next] = first[previous];
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  // A short stream leaves the rest of the frame at index 0.
  out.resize(pixels, 0);
  return out;
}

Surface Gif(std::string_view bytes, const std::string& path) {
  Reader r(bytes, path);
  if (bytes.substr(0, 3) != "GIF") r.Bad("no GIF signature");
  r.Skip(6);
  r.U16();  // the logical screen: the frame comes out at its own size
  r.U16();
  uint8_t screenFlags = r.U8();
  r.Skip(2);
  Palette global;
  if (screenFlags & 0x80) global = ReadPalette(r, screenFlags);
  for (;;) {
    uint8_t block = r.U8();
    if (block == 0x3B) r.Bad("no picture in the file");
    if (block == 0x21) {
      r.U8();
      r.SubBlocks();
      continue;
    }
    if (block != 0x2C) r.Bad("an unknown block");
    r.U16();
    r.U16();
    uint32_t w = r.U16(), h = r.U16();
    uint8_t flags = r.U8();
    if (w == 0 || h == 0) r.Bad("an empty frame");
    if (static_cast<uint64_t>(w) * h > kMaxPicturePixels) r.Bad("frame too large");
    Palette local;
    if (flags & 0x80) local = ReadPalette(r, flags);
    const Palette& palette = (flags & 0x80) ? local : global;
    int minSize = r.U8();
    std::string data = r.SubBlocks();
    std::vector<uint8_t> index = Decompress(data, minSize, static_cast<size_t>(w) * h, r);
    // Interlaced frames store every 8th row from 0, every 8th from 4, every
    // 4th from 2, then every 2nd from 1.
    std::vector<uint32_t> rowOf(h);
    if (flags & 0x40) {
      uint32_t n = 0;
      for (uint32_t start : {0u, 4u, 2u, 1u}) {
        uint32_t step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
        for (uint32_t y = start; y < h; y += step) rowOf[n++] = y;
      }
    } else {
      for (uint32_t y = 0; y < h; ++y) rowOf[y] = y;
    }
    // Every index maps through a full table, so a pixel past the palette
    // reads black without a test per pixel.
    std::array<Color, 256> colour{};
    std::copy_n(palette.begin(), std::min<size_t>(palette.size(), 256), colour.begin());
    Surface s(static_cast<int>(w), static_cast<int>(h));
    for (uint32_t i = 0; i < h; ++i) {
      const uint8_t* in = &index[static_cast<size_t>(i) * w];
      Color* out = s.StoredPixel(0, static_cast<int>(rowOf[i]));
      for (uint32_t x = 0; x < w; ++x) out[x] = colour[in[x]];
    }
    return s;
  }
}

}  // namespace

Result<Surface> DecodeGif(std::string_view bytes, const std::string& path) {
  return CatchDamage([&] { return Gif(bytes, path); });
}

}  // namespace lv

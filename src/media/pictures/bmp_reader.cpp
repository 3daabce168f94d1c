#include "media/pictures/bmp_reader.h"

#include <cstdint>
#include <vector>

#include "base/failure.h"
#include "media/pictures/picture_codecs.h"

namespace lv {

namespace {

struct Bytes {
  std::string_view b;
  const std::string& path;
  uint32_t U8(size_t at) const {
    if (at >= b.size()) Fail(path + ": BMP file cut short");
    return static_cast<uint8_t>(b[at]);
  }
  uint32_t U16(size_t at) const { return U8(at) | (U8(at + 1) << 8); }
  uint32_t U32(size_t at) const { return U16(at) | (U16(at + 2) << 16); }
};

// One channel of a bit-field pixel, widened to 8 bits as the desktop's
// conversion widens it: v * 255 / max rounded down, but for 6 bits (the
// green of 565) its own table, which is v * 97 / 24 rounded down.
struct Field {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uint32_t Of(uint32_t pixel) const {
    if (!bits) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    if (bits == 6) return v * 97 / 24;
    return v * 255 / ((1u << bits) - 1);
  }
};

}  // namespace

Surface ReadBmp(std::string_view data, const std::string& path) {
  Bytes in{data, path};
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') Fail(path + ": not a BMP file");
  const uint32_t pixelsAt = in.U32(10);
  const uint32_t headerSize = in.U32(14);
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  bool os2 = headerSize == 12;
  if (os2) {
    width = in.U16(18);
    height = static_cast<int16_t>(in.U16(20));
    bpp = in.U16(24);
  } else if (headerSize >= 16 && headerSize <= 124) {
    width = static_cast<int32_t>(in.U32(18));
    height = static_cast<int32_t>(in.U32(22));
    bpp = in.U16(28);
    if (headerSize >= 20) compression = in.U32(30);
    if (headerSize >= 36) colorsUsed = in.U32(46);
  } else {
    Fail(path + ": unknown BMP header size " + std::to_string(headerSize));
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) Fail(path + ": BMP size " + std::to_string(width) + " x " + std::to_string(height));
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels)
    Fail(path + ": picture too large");
  // OS/2 2.x headers (64 bytes) number their RLE24 method 4: not read. Their
  // Huffman method shares bit fields' number 3, which palette pictures
  // ignore, as the desktop's reader does.
  if (headerSize == 64 && compression == 4) Fail(path + ": unsupported OS/2 BMP compression");
  const bool rle8 = compression == 1, rle4 = compression == 2;
  // Bit fields with alpha (6) keep the default layout, as the desktop's
  // reader, which does not know them, reads them.
  const bool fields = compression == 3 && bpp > 8;
  if (compression > 3 && compression != 6) Fail(path + ": unsupported BMP compression " + std::to_string(compression));
  if (rle8 && bpp != 8) Fail(path + ": RLE8 BMP with " + std::to_string(bpp) + " bits");
  if (rle4 && bpp != 4) Fail(path + ": RLE4 BMP with " + std::to_string(bpp) + " bits");
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail(path + ": BMP with " + std::to_string(bpp) + " bits a pixel");
  if (fields && bpp != 16 && bpp != 32) Fail(path + ": bit fields with " + std::to_string(bpp) + " bits a pixel");
  if ((compression == 3 || compression == 6) && bpp < 8 && headerSize != 64)
    Fail(path + ": bit fields with " + std::to_string(bpp) + " bits a pixel");

  // Bit fields: inside headers of 52 bytes and more, else right after it.
  Field red(bpp == 16 ? 0x7C00 : 0xFF0000), green(bpp == 16 ? 0x03E0 : 0x00FF00), blue(bpp == 16 ? 0x001F : 0x0000FF);
  size_t after = 14 + headerSize;
  if (fields) {
    size_t at = headerSize >= 52 ? 54 : after;
    red = Field(in.U32(at));
    green = Field(in.U32(at + 4));
    blue = Field(in.U32(at + 8));
    if (headerSize < 52) after += 12;
  }
  if (compression == 6 && headerSize < 52) after += 16;

  std::vector<Color> palette;
  if (bpp <= 8) {
    // A count of none, or more than the pixels can name, means all of them.
    uint32_t count = colorsUsed && colorsUsed <= (1u << bpp) ? colorsUsed : (1u << bpp);
    const size_t entry = os2 ? 3 : 4;
    for (uint32_t i = 0; i < count; ++i) {
      size_t at = after + i * entry;
      if (at + 3 > pixelsAt || at + 3 > data.size()) break;  // a short palette ends at the pixels
      palette.push_back(Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at)));
    }
  }
  auto paletteColor = [&](uint32_t index) -> Color {
    if (index >= palette.size()) Fail(path + ": BMP colour index " + std::to_string(index) + " beyond the palette");
    return palette[index];
  };

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  Surface s(w, h);
  auto rowY = [&](int64_t fileRow) { return static_cast<int>(topDown ? fileRow : h - 1 - fileRow); };
  if (pixelsAt >= data.size()) Fail(path + ": BMP has no pixels");

  if (rle4 || rle8) {
    if (topDown) Fail(path + ": top-down BMP with RLE");
    // Pixels the runs skip keep palette colour 0.
    Color zero = palette.empty() ? 0 : palette[0];
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.Set(x, y, zero);
    size_t at = pixelsAt;
    int64_t x = 0, row = 0;
    auto put = [&](uint32_t index) {
      if (x < w && row < h) s.Set(static_cast<int>(x), rowY(row), paletteColor(index));
      ++x;
    };
    while (true) {
      if (at + 1 >= data.size()) Fail(path + ": RLE data cut short");
      uint32_t n = in.U8(at), v = in.U8(at + 1);
      at += 2;
      if (n) {
        for (uint32_t i = 0; i < n; ++i) put(rle8 ? v : (i & 1 ? v & 0xF : v >> 4));
        continue;
      }
      if (v == 0) {  // end of line
        x = 0;
        ++row;
      } else if (v == 1) {  // end of picture
        break;
      } else if (v == 2) {  // move
        x += in.U8(at);
        row += in.U8(at + 1);
        at += 2;
      } else {  // v pixels as they are, padded to 16 bits
        size_t bytes = rle8 ? v : (v + 1) / 2;
        if (at + bytes > data.size()) Fail(path + ": RLE data cut short");
        for (uint32_t i = 0; i < v; ++i)
          put(rle8 ? in.U8(at + i) : (i & 1 ? in.U8(at + i / 2) & 0xF : in.U8(at + i / 2) >> 4));
        at += bytes + (bytes & 1);
      }
      if (row >= h) break;
    }
    return s;
  }

  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (pixelsAt + stride * static_cast<size_t>(h) > data.size()) Fail(path + ": BMP pixels cut short");
  for (int fr = 0; fr < h; ++fr) {
    const size_t base = pixelsAt + stride * static_cast<size_t>(fr);
    const int y = rowY(fr);
    for (int x = 0; x < w; ++x) {
      Color c = 0;
      switch (bpp) {
        case 1:
        case 2:
        case 4: {
          size_t bit = static_cast<size_t>(x) * bpp;
          uint32_t byte = in.U8(base + bit / 8);
          c = paletteColor((byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
          break;
        }
        case 8:
          c = paletteColor(in.U8(base + x));
          break;
        case 16: {
          uint32_t p = in.U16(base + static_cast<size_t>(x) * 2);
          c = Rgb(red.Of(p), green.Of(p), blue.Of(p));
          break;
        }
        case 24: {
          size_t at = base + static_cast<size_t>(x) * 3;
          c = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
          break;
        }
        case 32: {
          uint32_t p = in.U32(base + static_cast<size_t>(x) * 4);
          c = Rgb(red.Of(p), green.Of(p), blue.Of(p));
          break;
        }
      }
      s.Set(x, y, c);
    }
  }
  return s;
}

}  // namespace lv

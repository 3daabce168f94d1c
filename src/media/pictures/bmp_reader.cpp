// SPDX-License-Identifier: MIT
#include "media/pictures/bmp_reader.h"

#include <cstdint>
#include <vector>

#include "media/pictures/picture_codecs.h"
#include "media/pictures/picture_damage.h"

namespace lv {

namespace {

struct Bytes {
  std::string_view b;
  const std::string& path;
  uint32_t U8(size_t at) const {
    if (at >= b.size()) Damaged(path, "BMP file cut short");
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

// What the file and info headers say, checked before anything is read past
// them.
struct Header {
  uint32_t pixelsAt = 0, headerSize = 0;
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  bool os2 = false, topDown = false, rle8 = false, rle4 = false, fields = false;
};

Header ReadHeader(const Bytes& in, std::string_view data, const std::string& path) {
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') Damaged(path, "not a BMP file");
  Header h;
  h.pixelsAt = in.U32(10);
  h.headerSize = in.U32(14);
  const uint32_t headerSize = h.headerSize;
  h.os2 = headerSize == 12;
  if (h.os2) {
    h.width = in.U16(18);
    h.height = static_cast<int16_t>(in.U16(20));
    h.bpp = in.U16(24);
  } else if (headerSize >= 16 && headerSize <= 124) {
    h.width = static_cast<int32_t>(in.U32(18));
    h.height = static_cast<int32_t>(in.U32(22));
    h.bpp = in.U16(28);
    if (headerSize >= 20) h.compression = in.U32(30);
    if (headerSize >= 36) h.colorsUsed = in.U32(46);
  } else {
    Damaged(path, "unknown BMP header size " + std::to_string(headerSize));
  }
  const int64_t width = h.width;
  h.topDown = h.height < 0;
  if (h.topDown) h.height = -h.height;
  const int64_t height = h.height;
  const uint32_t bpp = h.bpp, compression = h.compression;
  if (width <= 0 || height <= 0) Damaged(path, "BMP size " + std::to_string(width) + " x " + std::to_string(height));
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels)
    Damaged(path, "picture too large");
  // OS/2 2.x headers (64 bytes) number their RLE24 method 4: not read. Their
  // Huffman method shares bit fields' number 3, which palette pictures
  // ignore, as the desktop's reader does.
  if (headerSize == 64 && compression == 4) Damaged(path, "unsupported OS/2 BMP compression");
  h.rle8 = compression == 1;
  h.rle4 = compression == 2;
  // Bit fields with alpha (6) keep the default layout, as the desktop's
  // reader, which does not know them, reads them.
  h.fields = compression == 3 && bpp > 8;
  if (compression > 3 && compression != 6) Damaged(path, "unsupported BMP compression " + std::to_string(compression));
  if (h.rle8 && bpp != 8) Damaged(path, "RLE8 BMP with " + std::to_string(bpp) + " bits");
  if (h.rle4 && bpp != 4) Damaged(path, "RLE4 BMP with " + std::to_string(bpp) + " bits");
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Damaged(path, "BMP with " + std::to_string(bpp) + " bits a pixel");
  if (h.fields && bpp != 16 && bpp != 32) Damaged(path, "bit fields with " + std::to_string(bpp) + " bits a pixel");
  if ((compression == 3 || compression == 6) && bpp < 8 && headerSize != 64)
    Damaged(path, "bit fields with " + std::to_string(bpp) + " bits a pixel");
  return h;
}

// The channels of 16- and 32-bit pixels, and where the palette begins.
struct Channels {
  Field red, green, blue;
  size_t paletteAt = 0;
};

// Bit fields: inside headers of 52 bytes and more, else right after it.
Channels ReadChannels(const Bytes& in, const Header& h) {
  Channels c{Field(h.bpp == 16 ? 0x7C00 : 0xFF0000), Field(h.bpp == 16 ? 0x03E0 : 0x00FF00),
             Field(h.bpp == 16 ? 0x001F : 0x0000FF), 14 + static_cast<size_t>(h.headerSize)};
  if (h.fields) {
    size_t at = h.headerSize >= 52 ? 54 : c.paletteAt;
    c.red = Field(in.U32(at));
    c.green = Field(in.U32(at + 4));
    c.blue = Field(in.U32(at + 8));
    if (h.headerSize < 52) c.paletteAt += 12;
  }
  if (h.compression == 6 && h.headerSize < 52) c.paletteAt += 16;
  return c;
}

class Palette {
 public:
  Palette(const Bytes& in, std::string_view data, const Header& h, size_t at) : path_(in.path) {
    if (h.bpp > 8) return;
    // A count of none, or more than the pixels can name, means all of them.
    uint32_t count = h.colorsUsed && h.colorsUsed <= (1u << h.bpp) ? h.colorsUsed : (1u << h.bpp);
    const size_t entry = h.os2 ? 3 : 4;
    for (uint32_t i = 0; i < count; ++i) {
      size_t e = at + i * entry;
      if (e + 3 > h.pixelsAt || e + 3 > data.size()) break;  // a short palette ends at the pixels
      colors_.push_back(Rgb(in.U8(e + 2), in.U8(e + 1), in.U8(e)));
    }
  }
  Color operator[](uint32_t index) const {
    if (index >= colors_.size()) Damaged(path_, "BMP colour index " + std::to_string(index) + " beyond the palette");
    return colors_[index];
  }
  // The colour of the pixels that runs skip.
  Color First() const { return colors_.empty() ? 0 : colors_[0]; }

 private:
  const std::string& path_;
  std::vector<Color> colors_;
};

// The surface's row of the file's row `fileRow` (bottom-up unless the height
// was negative).
int RowY(const Header& h, int64_t fileRow) {
  return static_cast<int>(h.topDown ? fileRow : h.height - 1 - fileRow);
}

void DecodeRle(Surface& s, const Bytes& in, std::string_view data, const Header& h, const Palette& palette) {
  const std::string& path = in.path;
  const int w = s.Width(), height = s.Height();
  if (h.topDown) Damaged(path, "top-down BMP with RLE");
  // Pixels the runs skip keep palette colour 0.
  Color zero = palette.First();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, zero);
  const bool rle8 = h.rle8;
  size_t at = h.pixelsAt;
  int64_t x = 0, row = 0;
  auto put = [&](uint32_t index) {
    if (x < w && row < height) s.Set(static_cast<int>(x), RowY(h, row), palette[index]);
    ++x;
  };
  while (true) {
    if (at + 1 >= data.size()) Damaged(path, "RLE data cut short");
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
      if (at + bytes > data.size()) Damaged(path, "RLE data cut short");
      for (uint32_t i = 0; i < v; ++i)
        put(rle8 ? in.U8(at + i) : (i & 1 ? in.U8(at + i / 2) & 0xF : in.U8(at + i / 2) >> 4));
      at += bytes + (bytes & 1);
    }
    if (row >= height) break;
  }
}

void DecodeRows(Surface& s, const Bytes& in, std::string_view data, const Header& h, const Channels& ch,
                const Palette& palette) {
  const int w = s.Width(), height = s.Height();
  const uint32_t bpp = h.bpp;
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (h.pixelsAt + stride * static_cast<size_t>(height) > data.size()) Damaged(in.path, "BMP pixels cut short");
  for (int fr = 0; fr < height; ++fr) {
    const size_t base = h.pixelsAt + stride * static_cast<size_t>(fr);
    const int y = RowY(h, fr);
    for (int x = 0; x < w; ++x) {
      Color c = 0;
      switch (bpp) {
        case 1:
        case 2:
        case 4: {
          size_t bit = static_cast<size_t>(x) * bpp;
          uint32_t byte = in.U8(base + bit / 8);
          c = palette[(byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1)];
          break;
        }
        case 8:
          c = palette[in.U8(base + x)];
          break;
        case 16: {
          uint32_t p = in.U16(base + static_cast<size_t>(x) * 2);
          c = Rgb(ch.red.Of(p), ch.green.Of(p), ch.blue.Of(p));
          break;
        }
        case 24: {
          size_t at = base + static_cast<size_t>(x) * 3;
          c = Rgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
          break;
        }
        case 32: {
          uint32_t p = in.U32(base + static_cast<size_t>(x) * 4);
          c = Rgb(ch.red.Of(p), ch.green.Of(p), ch.blue.Of(p));
          break;
        }
      }
      s.Set(x, y, c);
    }
  }
}

Surface Bmp(std::string_view data, const std::string& path) {
  Bytes in{data, path};
  const Header h = ReadHeader(in, data, path);
  const Channels channels = ReadChannels(in, h);
  const Palette palette(in, data, h, channels.paletteAt);
  Surface s(static_cast<int>(h.width), static_cast<int>(h.height));
  if (h.pixelsAt >= data.size()) Damaged(path, "BMP has no pixels");
  if (h.rle4 || h.rle8)
    DecodeRle(s, in, data, h, palette);
  else
    DecodeRows(s, in, data, h, channels, palette);
  return s;
}

}  // namespace

Result<Surface> ReadBmp(std::string_view data, const std::string& path) {
  return CatchDamage([&] { return Bmp(data, path); });
}

}  // namespace lv

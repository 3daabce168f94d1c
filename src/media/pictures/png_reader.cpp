// SPDX-License-Identifier: MIT
#include "media/pictures/png_reader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/pictures/picture_codecs.h"
#include "media/pictures/picture_damage.h"

namespace lv {

namespace {

// The caller makes sure four bytes exist at `at`. Each char passes through uint8_t first, since a
// signed char of 0x80 or more would otherwise spread its sign over the higher bytes.
uint32_t Be32(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}

// Picks whichever of left, above and upper left lies nearest to a + b - c. Ties go to a, then b,
// an order PNG encoders rely on too. With a = 10, b = 20, c = 15, p is 15, the distances are 5, 5
// and 0, and c is returned.
int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// What the chunks before the end say: the header's fields, the palette and
// the compressed pixels.
struct Chunks {
  uint32_t width = 0, height = 0;
  // A `type` still at -1 tells CheckHeader that no IHDR was met.
  int depth = 0, type = -1, interlace = 0;
  std::vector<Color> palette;
  std::string idat;
};

Chunks ReadChunks(std::string_view data, const std::string& path) {
  Chunks png;
  for (size_t at = 8; at + 12 <= data.size();) {
    uint32_t len = Be32(data, at);
    // The loop condition keeps at least 12 bytes after `at`, so the subtraction can't wrap, while
    // adding an untrusted `len` to `at` could where size_t has 32 bits.
    if (len > data.size() - at - 12) Damaged(path, "PNG chunk cut short");
    std::string_view name = data.substr(at + 4, 4), body = data.substr(at + 8, len);
    at += 12 + static_cast<size_t>(len);
    if (name == "IHDR") {
      if (len < 13) Damaged(path, "PNG header cut short");
      png.width = Be32(body, 0);
      png.height = Be32(body, 4);
      png.depth = static_cast<uint8_t>(body[8]);
      png.type = static_cast<uint8_t>(body[9]);
      if (body[10] || body[11]) Damaged(path, "unknown PNG compression or filter method");
      png.interlace = static_cast<uint8_t>(body[12]);
    } else if (name == "PLTE") {
      // Leftover bytes that make no full triple are dropped: a 7-byte body gives two colours.
      for (size_t i = 0; i + 2 < body.size() && png.palette.size() < 256; i += 3)
        png.palette.push_back(Rgb(static_cast<uint8_t>(body[i]), static_cast<uint8_t>(body[i + 1]),
                                  static_cast<uint8_t>(body[i + 2])));
    } else if (name == "IDAT") {
      // One compressed stream may be split over several IDAT chunks at any byte, so they are
      // joined before inflating.
      png.idat.append(body);
    } else if (name == "IEND") {
      break;  // a missing end is forgiven, as the libraries forgive it
    }
  }
  return png;
}

// Checks the header's fields; returns the samples a pixel has.
int CheckHeader(const Chunks& png, const std::string& path) {
  const uint32_t width = png.width, height = png.height;
  const int depth = png.depth, type = png.type;
  if (type < 0) Damaged(path, "PNG without a header");
  if (width == 0 || height == 0) Damaged(path, "PNG size 0");
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits. With neither side 0, the
  // limit also keeps each side small enough for the int casts in Png.
  if (static_cast<uint64_t>(width) * height > kMaxPicturePixels) Damaged(path, "picture too large");
  int channels = 0;
  switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: Damaged(path, "unknown PNG colour type " + std::to_string(type));
  }
  // Depths under 8 pass only for types 0 and 3, which have one sample a pixel; PixelColor's bit
  // arithmetic depends on that.
  bool depthOk = depth == 8 || (depth == 16 && type != 3) || ((depth == 1 || depth == 2 || depth == 4) && (type == 0 || type == 3));
  if (!depthOk) Damaged(path, "PNG bit depth " + std::to_string(depth) + " with colour type " + std::to_string(type));
  if (png.interlace > 1) Damaged(path, "unknown PNG interlace method");
  if (type == 3 && png.palette.empty()) Damaged(path, "PNG palette missing");
  return channels;
}

// One pass of the pixels: the whole picture, or one of Adam7's seven.
struct Pass {
  int x0, y0, dx, dy;
  uint32_t Width(uint32_t width) const {
    // Rounds up, so a partly covered step still counts. For x0 = 4 and dx = 8, a width of 5 gives
    // (1 + 7) / 8 = 1 pixel; a width of 4 gives 0, and without the test narrower pictures would
    // wrap below zero.
    return width > static_cast<uint32_t>(x0) ? (width - x0 + dx - 1) / dx : 0;
  }
  uint32_t Height(uint32_t height) const {
    return height > static_cast<uint32_t>(y0) ? (height - y0 + dy - 1) / dy : 0;
  }
};

std::vector<Pass> PassesOf(int interlace) {
  if (!interlace) return {{0, 0, 1, 1}};
  // Listed in the order the file stores them, since Png reads the passes one after another.
  return {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
}

// The bytes the passes' rows take once inflated, filter bytes included.
size_t ExpectedBytes(const Chunks& png, const std::vector<Pass>& passes, int bitsPerPixel) {
  size_t expected = 0;
  for (const Pass& p : passes) {
    uint64_t pw = p.Width(png.width);
    uint64_t ph = p.Height(png.height);
    // An empty pass stores nothing, not even filter bytes. Rows end on whole bytes: 10 pixels of 1
    // bit take 1 + 2 bytes. Png's walk must skip and round the same way.
    if (pw && ph) expected += static_cast<size_t>(ph * (1 + (pw * bitsPerPixel + 7) / 8));
  }
  return expected;
}

// Undoes the row's filter into `cur`, `prev` holding the row above.
void Unfilter(uint8_t filter, const uint8_t* in, size_t bytesPerPixel, const std::vector<uint8_t>& prev,
              std::vector<uint8_t>& cur, const std::string& path) {
  for (size_t i = 0; i < cur.size(); ++i) {
    // Runs left to right because `a` is a byte of this row already restored. Neighbours left of
    // the row count as 0.
    int a = i >= bytesPerPixel ? cur[i - bytesPerPixel] : 0, b = prev[i],
        c = i >= bytesPerPixel ? prev[i - bytesPerPixel] : 0;
    int v = in[i];
    switch (filter) {
      case 0: break;
      case 1: v += a; break;
      case 2: v += b; break;
      case 3: v += (a + b) / 2; break;
      case 4: v += Paeth(a, b, c); break;
      default: Damaged(path, "unknown PNG filter " + std::to_string(filter));
    }
    // Filters work modulo 256: 200 + 100 = 300 is kept as 44.
    cur[i] = static_cast<uint8_t>(v);
  }
}

// The colour of pixel `x` of an unfiltered row: 16-bit samples keep their
// high byte, grey is r = g = b, palettes are looked up.
Color PixelColor(const Chunks& png, int channels, const uint8_t* row, size_t x, const std::string& path) {
  const int depth = png.depth;
  auto sample = [&](int c) -> uint32_t {
    if (depth == 8) return row[x * channels + c];
    if (depth == 16) return row[(x * channels + c) * 2];  // high byte
    // The leftmost pixel sits in the highest bits: at depth 2, pixel 1 starts at bit 2 and is
    // shifted down by 4.
    size_t bit = x * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  };
  if (png.type == 3) {
    uint32_t index = sample(0);
    if (index >= png.palette.size()) Damaged(path, "PNG colour index beyond the palette");
    return png.palette[index];
  }
  if (png.type == 0 || png.type == 4) {
    uint32_t g = sample(0);
    // Stretches the range to 0..255: at depth 2, a sample of 2 becomes 2 * 255 / 3 = 170.
    if (depth < 8) g = g * 255 / ((1u << depth) - 1);
    return Rgb(g, g, g);
  }
  // Types 2 and 6 arrive here; the fourth sample of type 6, its alpha, is not read.
  return Rgb(sample(0), sample(1), sample(2));
}

Surface Png(std::string_view data, const std::string& path, const Inflater& inflate) {
  if (data.size() < 8 || data.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8)) Damaged(path, "not a PNG file");
  const Chunks png = ReadChunks(data, path);
  const int channels = CheckHeader(png, path);
  const int bitsPerPixel = channels * png.depth;
  // Rounded up so that pixels smaller than a byte give 1, making the filters' left neighbour the
  // previous byte.
  const size_t bytesPerPixel = static_cast<size_t>((bitsPerPixel + 7) / 8);
  const std::vector<Pass> passes = PassesOf(png.interlace);
  const size_t expected = ExpectedBytes(png, passes, bitsPerPixel);
  Result<std::string> inflated = inflate(png.idat, expected);
  if (!inflated) Damaged(path, inflated.problem().reason);
  const std::string& raw = inflated.value();
  // The loop below consumes exactly `expected` bytes, so this one test keeps its reads of `raw` in
  // bounds.
  if (raw.size() < expected) Damaged(path, "PNG pixels cut short");

  Surface s(static_cast<int>(png.width), static_cast<int>(png.height));
  size_t at = 0;
  std::vector<uint8_t> prev, cur;
  for (const Pass& p : passes) {
    const uint32_t pw = p.Width(png.width), ph = p.Height(png.height);
    if (!pw || !ph) continue;
    const size_t stride = (static_cast<size_t>(pw) * bitsPerPixel + 7) / 8;
    // Each pass is filtered as a picture of its own, so its first row has zeros above it.
    prev.assign(stride, 0);
    cur.assign(stride, 0);
    for (uint32_t r = 0; r < ph; ++r) {
      uint8_t filter = static_cast<uint8_t>(raw[at]);
      Unfilter(filter, reinterpret_cast<const uint8_t*>(raw.data()) + at + 1, bytesPerPixel, prev, cur, path);
      at += 1 + stride;
      const int y = static_cast<int>(p.y0 + static_cast<int64_t>(r) * p.dy);
      for (uint32_t i = 0; i < pw; ++i) {
        const int x = static_cast<int>(p.x0 + static_cast<int64_t>(i) * p.dx);
        s.Set(x, y, PixelColor(png, channels, cur.data(), i, path));
      }
      // The restored row becomes the row above; the old bytes now in `cur` are all overwritten by
      // the next Unfilter.
      prev.swap(cur);
    }
  }
  return s;
}

}  // namespace

Result<Surface> ReadPng(std::string_view data, const std::string& path, const Inflater& inflate) {
  return CatchDamage([&] { return Png(data, path, inflate); });
}

}  // namespace lv

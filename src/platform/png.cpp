/*
 * Saves a surface as an uncompressed PNG assembled in memory. Pixel rows become unfiltered
 * scanlines, which are wrapped in a zlib stream, framed as checksummed chunks and written in one
 * go. Both public writers share one routine: a null mask pointer selects RGB, a mask RGBA.
 */
#include "platform/png.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace lv {

namespace {

// Table-driven CRC-32, low bit first; the final inversion is left to the caller.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void Be32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x >> 24);
  v.push_back(x >> 16);
  v.push_back(x >> 8);
  v.push_back(x);
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  // Marked after the length, because the CRC covers only the type and the data.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

namespace {
std::string Write(const std::string& path, const Surface& s, const std::vector<uint8_t>* opaque) {
  int w = s.Width(), h = s.Height();
  // Raw scanlines, each with filter byte 0.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
  std::vector<Color> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    s.ReadRow(0, y, w, row.data());
    for (int x = 0; x < w; ++x) {
      Color c = row[x];
      raw.push_back(c & 0xFF);
      raw.push_back((c >> 8) & 0xFF);
      raw.push_back((c >> 16) & 0xFF);
      if (opaque) {
        size_t i = static_cast<size_t>(y) * w + x;
        // A pixel beyond the mask's end becomes transparent, so a short mask is never read out of
        // range.
        raw.push_back(i < opaque->size() && (*opaque)[i] ? 255 : 0);
      }
    }
  }
  // zlib stream of stored deflate blocks: no compression library needed,
  // and shots are written fast.
  std::vector<uint8_t> z = {0x78, 0x01};
  // Adler-32 of the uncompressed scanlines; reducing at each step keeps both sums within 16 bits.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  size_t pos = 0;
  do {
    // A stored block's length has 16 bits: 224 x 224 in RGB is 673 x 224 = 150752 bytes, so blocks
    // of 65535, 65535 and 19682, the last one flagged final.
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back(n >> 8);
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  Be32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  // The colour type, 6 for RGBA or 2 for RGB, must match the bytes pushed per pixel.
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(opaque ? 6 : 2), 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!f) return path + ": cannot write";
  return {};
}

}  // namespace

std::string WritePng(const std::string& path, const Surface& s) { return Write(path, s, nullptr); }

std::string WritePngWithAlpha(const std::string& path, const Surface& s, const std::vector<uint8_t>& opaque) {
  return Write(path, s, &opaque);
}

}  // namespace lv

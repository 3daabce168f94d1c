#include "platform/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/files.h"

namespace lv {

namespace {

// Pictures come from strangers: a header may claim any size. Anything above
// this many pixels (a 256 MB surface) is refused before it is decoded.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t Be16(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
uint32_t Be32(const std::string& b, size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

// The size a picture's header claims, for the formats we know; nullopt when
// the header says nothing we can read (the decoder then decides).
std::optional<std::pair<uint64_t, uint64_t>> ClaimedSize(const std::string& b) {
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    if (Le32(b, 14) == 12) return std::make_pair<uint64_t, uint64_t>(Le16(b, 18), Le16(b, 20));  // OS/2 header
    auto w = static_cast<int32_t>(Le32(b, 18)), h = static_cast<int32_t>(Le32(b, 22));
    return std::make_pair(static_cast<uint64_t>(w < 0 ? -static_cast<int64_t>(w) : w),
                          static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h));
  }
  if (b.size() >= 10 && b.compare(0, 4, "GIF8") == 0) return std::make_pair<uint64_t, uint64_t>(Le16(b, 6), Le16(b, 8));
  if (b.size() >= 24 && b.compare(1, 3, "PNG") == 0) return std::make_pair<uint64_t, uint64_t>(Be32(b, 16), Be32(b, 20));
  if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8) {
    size_t i = 2;
    while (i + 9 < b.size()) {
      if (static_cast<uint8_t>(b[i]) != 0xFF) return std::nullopt;
      uint8_t marker = static_cast<uint8_t>(b[i + 1]);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return std::make_pair<uint64_t, uint64_t>(Be16(b, i + 7), Be16(b, i + 5));
      i += 2 + Be16(b, i + 2);
    }
  }
  return std::nullopt;
}

// The picture library's GIF reader trusts the file: a code that points past
// the end of its string table, or a frame far larger than the screen it
// lies on, corrupts its memory or makes it allocate gigabytes. So every
// frame's placement and code stream are checked first, the way that reader
// walks the file (it skips bytes that start no block). Empty when the file
// is safe to hand over (or ends early, which the reader reports itself).
std::string GifDamage(const std::string& b) {
  size_t i = 13;
  if (b.size() < i) return {};
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
  if (u8(10) & 0x80) i += 3u << ((u8(10) & 7) + 1);
  // Sub-blocks from `at` on; false when the file ends inside them.
  auto blocks = [&](size_t& at, std::string* data) {
    while (at < b.size()) {
      size_t n = u8(at++);
      if (n == 0) return true;
      if (at + n > b.size()) return false;
      if (data) data->append(b, at, n);
      at += n;
    }
    return false;
  };
  while (i < b.size()) {
    uint8_t c = u8(i++);
    if (c == ';') return {};
    if (c == '!') {
      if (++i > b.size() || !blocks(i, nullptr)) return {};
      continue;
    }
    if (c != ',') continue;
    if (i + 9 > b.size()) return {};
    uint64_t left = Le16(b, i), top = Le16(b, i + 2), w = Le16(b, i + 4), h = Le16(b, i + 6);
    uint8_t flags = u8(i + 8);
    i += 9;
    if (w * h > kMaxPixels || (left + w) * (top + h) > kMaxPixels) return "frame too large";
    if (w == 0 || h == 0) return "empty frame";
    if (flags & 0x80) i += 3u << ((flags & 7) + 1);
    if (i >= b.size()) return {};
    int minSize = u8(i++);
    // Encoders write 2 to 8; the reader mishandles a code size of 1.
    if (minSize < 2 || minSize > 8) return "bad code size";
    std::string data;
    bool whole = blocks(i, &data);
    // The code stream: after a clear the first code must be a pixel, and
    // no code may name an entry that does not exist yet.
    const int clear = 1 << minSize, end = clear + 1;
    int width = minSize + 1, next = clear + 2;
    bool fresh = true;
    uint64_t pixels = 0, need = w * h;
    std::vector<uint32_t> length(4096, 1);
    uint32_t last = 0;
    size_t bit = 0;
    while (pixels < need && bit + static_cast<size_t>(width) <= data.size() * 8) {
      int code = 0;
      for (int k = 0; k < width; ++k, ++bit)
        code |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << k;
      if (code == clear) {
        width = minSize + 1;
        next = clear + 2;
        fresh = true;
        continue;
      }
      if (code == end) break;
      uint32_t out = 1;
      if (fresh) {
        if (code > clear) return "bad first code";
        fresh = false;
      } else {
        if (code > next) return "code past the table";
        if (next < 4096) {
          // The new entry is the last string and one more pixel; a code
          // equal to it names that very entry.
          length[next] = length[last] + 1;
          out = length[code];
          ++next;
          if (next == (1 << width) && width < 12) ++width;
        } else {
          out = length[code];
        }
      }
      pixels += out;
      last = static_cast<uint32_t>(code);
    }
    // The reader stops at the frame's last pixel and goes on reading blocks
    // from wherever its code stream then stands: a stream that overshoots
    // the frame or goes on past it without its end code would put it in
    // the middle of the pixel data, reading noise as frames.
    if (pixels > need) return "more pixels than the frame";
    if (pixels == need && bit + static_cast<size_t>(width) <= data.size() * 8) {
      int code = 0;
      for (int k = 0; k < width; ++k, ++bit)
        code |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << k;
      if (code != end) return "no end code after the frame";
    }
    if (!whole) return {};
  }
  return {};
}

// The decoder for the bytes, by their signature; null for other formats.
// PNG stays readable: the size check above knows it.
const char* PictureType(const std::string& b) {
  if (b.compare(0, 2, "BM") == 0) return "BMP";
  if (b.compare(0, 4, "GIF8") == 0) return "GIF";
  if (b.compare(0, 3, "\xFF\xD8\xFF") == 0) return "JPG";
  if (b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "PNG";
  return nullptr;
}

}  // namespace

Surface LoadPicture(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) Fail(path + ": cannot read the picture");
  if (auto size = ClaimedSize(*bytes); size && size->first * size->second > kMaxPixels)
    Fail(path + ": picture too large (" + std::to_string(size->first) + " x " + std::to_string(size->second) + ")");
  // Only the formats a sheet may have reach a decoder: the library would
  // also read GIMP, SVG, TGA and more, each another reader of untrusted
  // bytes (some of them run for seconds or allocate gigabytes on a few).
  const char* type = PictureType(*bytes);
  if (!type) Fail(path + ": not a picture (not a BMP, GIF or JPEG file)");
  if (bytes->compare(0, 4, "GIF8") == 0)
    if (auto damage = GifDamage(*bytes); !damage.empty()) Fail(path + ": damaged GIF picture (" + damage + ")");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, type) : nullptr;
  if (!loaded) Fail(path + ": not a picture (" + IMG_GetError() + ")");
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XBGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) Fail(path + ": cannot convert picture");
  Surface s(rgb->w, rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) s.Set(x, y, row[x] & 0xFFFFFFu);
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return s;
}

}  // namespace lv

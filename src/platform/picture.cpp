#include "platform/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "platform/gif.h"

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
  // GIFs go to our own reader: the library's trusts the file.
  if (bytes->compare(0, 4, "GIF8") == 0) return DecodeGif(*bytes, path);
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

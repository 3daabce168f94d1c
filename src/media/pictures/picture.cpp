// SPDX-License-Identifier: MIT
#include "media/pictures/picture.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/files.h"
#include "media/pictures/gif.h"
#include "media/pictures/picture_codecs.h"
#include "media/pictures/picture_damage.h"

namespace lv {

namespace {

uint32_t At8(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }
uint32_t Le16(std::string_view b, size_t at) { return At8(b, at) | (At8(b, at + 1) << 8); }
uint32_t Be16(std::string_view b, size_t at) { return (At8(b, at) << 8) | At8(b, at + 1); }
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
uint32_t Be32(std::string_view b, size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

enum class Format { Bmp, Gif, Jpeg, Png };

std::optional<Format> Sniff(std::string_view b) {
  if (b.substr(0, 2) == "BM") return Format::Bmp;
  if (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a") return Format::Gif;
  if (b.substr(0, 3) == "\xFF\xD8\xFF") return Format::Jpeg;
  if (b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return Format::Png;
  return std::nullopt;
}

const char* Name(Format f) {
  switch (f) {
    case Format::Bmp: return "BMP";
    case Format::Gif: return "GIF";
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
  }
  return "";
}

struct Size {
  uint64_t w = 0, h = 0;
};

// The frame header of a JPEG, found the way a JPEG decoder finds it: after
// the start marker, each marker is any number of 0xFF fill bytes and a code;
// bytes between segments that are not a marker are skipped (decoders warn
// and go on), 0xFF00 is not a marker, the restart markers and TEM stand
// alone, every other marker carries a length. The frame header must come
// before the first scan.
std::optional<Size> JpegFrameSize(std::string_view b) {
  size_t i = 2;
  for (;;) {
    // The next marker: skip to a 0xFF, then past the fill bytes.
    while (i < b.size() && At8(b, i) != 0xFF) ++i;
    while (i < b.size() && At8(b, i) == 0xFF) ++i;
    if (i >= b.size()) return std::nullopt;
    uint32_t code = At8(b, i++);
    if (code == 0x00) continue;                                   // a stuffed 0xFF in data
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // standalone
    if (code == 0xD8 || code == 0xD9 || code == 0xDA) return std::nullopt;  // no frame before these
    if (i + 2 > b.size()) return std::nullopt;
    uint32_t length = Be16(b, i);
    if (length < 2) return std::nullopt;
    bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame) {
      if (i + 7 > b.size() || length < 7) return std::nullopt;
      return Size{Be16(b, i + 5), Be16(b, i + 3)};
    }
    i += length;
  }
}

// The size the picture's header claims. A header too short or damaged to
// claim one is refused here, so no decoder sees a picture whose size is
// unknown.
Size ClaimedSize(Format f, std::string_view b, const std::string& path) {
  auto damaged = [&](const char* why) -> Size {
    Damaged(path, std::string("damaged ") + Name(f) + " picture (" + why + ")");
  };
  switch (f) {
    case Format::Bmp: {
      if (b.size() < 26) return damaged("the header ends early");
      if (Le32(b, 14) == 12) return Size{Le16(b, 18), Le16(b, 20)};  // OS/2 v1: 16-bit sizes
      auto w = static_cast<int32_t>(Le32(b, 18)), h = static_cast<int32_t>(Le32(b, 22));
      // A negative height is a top-down picture; a negative width is damage
      // the decoder reports.
      return Size{static_cast<uint64_t>(w < 0 ? -static_cast<int64_t>(w) : w),
                  static_cast<uint64_t>(h < 0 ? -static_cast<int64_t>(h) : h)};
    }
    case Format::Gif:
      if (b.size() < 10) return damaged("the header ends early");
      return Size{Le16(b, 6), Le16(b, 8)};
    case Format::Png:
      if (b.size() < 24 || b.substr(12, 4) != "IHDR") return damaged("no IHDR chunk first");
      return Size{Be32(b, 16), Be32(b, 20)};
    case Format::Jpeg:
      if (auto size = JpegFrameSize(b)) return *size;
      return damaged("no frame header before the picture data");
  }
  return {};
}

}  // namespace

FileProblem PictureTooLarge(const std::string& path, uint64_t width, uint64_t height) {
  return PictureProblem(path, "picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
                                  "; at most " + std::to_string(kMaxPicturePixels) + " pixels)");
}

Result<Surface> ReadPicture(const std::string& path) {
  Result<FilePrefix> read = ReadFilePrefix(path, kPictureLimit);
  if (!read) return read.problem();
  const FilePrefix& file = read.value();
  if (file.truncated)
    return PictureProblem(path, "picture file too large (over " + std::to_string(kPictureLimit >> 20) + " MB)");
  std::string_view bytes = file.bytes;
  // Only the formats a sheet may have reach a decoder: picture libraries also
  // read GIMP, SVG, TGA and more, each another reader of untrusted bytes.
  std::optional<Format> format = Sniff(bytes);
  if (!format) return PictureProblem(path, "not a picture (not a BMP, GIF, JPEG or PNG file)");
  Result<Size> claimed = CatchDamage([&] { return ClaimedSize(*format, bytes, path); });
  if (!claimed) return claimed.problem();
  const Size size = claimed.value();
  if (size.w * size.h > kMaxPicturePixels) return PictureTooLarge(path, size.w, size.h);
  switch (*format) {
    case Format::Bmp: return DecodeBmp(bytes, path);
    case Format::Gif: return DecodeGif(bytes, path);  // our own reader on every back end
    case Format::Jpeg: return DecodeJpeg(bytes, path);
    case Format::Png: return DecodePng(bytes, path);
  }
  return Surface();
}

}  // namespace lv

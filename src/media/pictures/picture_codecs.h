// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "gfx/surface.h"

namespace lv {

// The decoders behind ReadPicture, one per accepted format. Each back end's
// build links one set (the desktop's over the system libraries, the
// browser's over our own readers), so the core never names a library.
// Each gets the file's bytes (already bounded and known by signature) and
// `path` for its messages, and returns plain RGB (alpha ignored, as a GDI
// surface would), or the problem "PATH: REASON".

// Pictures come from strangers: a header may claim any size. A real sheet
// is 512 x 288; anything above this many pixels is refused before decoding.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 26;

// The contract of each decoder:
// - `bytes` start with the format's signature and hold at most
//   kPictureLimit bytes; the size the header claims (for JPEG the first
//   frame header, found past fill bytes and standalone markers) has been
//   checked against kMaxPicturePixels. A decoder checks the size it finds
//   itself once more before it allocates for the pixels, and refuses a
//   larger one with PictureTooLarge.
// - Only this format's reader runs on the bytes, never a library's guess of
//   the format.
// - The first error ends the decoding; nothing is printed (the library's
//   warnings stay off stderr): the caller reports the problem, one line.
// - The surface comes out at the picture's size, each pixel Rgb(r, g, b) of
//   8-bit samples (16-bit samples keep their high byte, grey is r = g = b,
//   palettes are looked up), top row first.
Result<Surface> DecodeBmp(std::string_view bytes, const std::string& path);
Result<Surface> DecodePng(std::string_view bytes, const std::string& path);
Result<Surface> DecodeJpeg(std::string_view bytes, const std::string& path);

// The problem "PATH: REASON" of a decoder.
inline FileProblem PictureProblem(const std::string& path, std::string reason) {
  return FileProblem{path, std::move(reason)};
}
// The problem "PATH: picture too large (W x H; at most N pixels)".
FileProblem PictureTooLarge(const std::string& path, uint64_t width, uint64_t height);

}  // namespace lv

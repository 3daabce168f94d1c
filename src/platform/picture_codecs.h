#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace lv {

// The decoders behind LoadPicture, one per accepted format. Each back end's
// build links one set (the desktop's over the system libraries, the
// browser's over our own readers), so the core never names a library.
// Each gets the file's bytes (already bounded and known by signature) and
// `path` for its messages, and returns plain RGB (alpha ignored, as a GDI
// surface would), or throws a Failure "PATH: REASON".

// Pictures come from strangers: a header may claim any size. A real sheet
// is 512 x 288; anything above this many pixels is refused before decoding.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 24;

Surface DecodeBmp(std::string_view bytes, const std::string& path);
Surface DecodePng(std::string_view bytes, const std::string& path);
Surface DecodeJpeg(std::string_view bytes, const std::string& path);

}  // namespace lv

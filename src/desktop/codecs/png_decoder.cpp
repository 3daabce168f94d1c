// SPDX-License-Identifier: MIT
// PNG through libpng under our own limits: the first error ends the load,
// warnings stay off stderr, chunks that do not change the pixels are
// skipped unparsed, and a read past the end is an error (a reader
// that hands libpng zeros at the end makes it loop for ever on a damaged
// chunk length).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/pictures/picture_codecs.h"

namespace lv {

namespace {

struct PngInput {
  std::string_view bytes;
  size_t at = 0;
  char message[160] = "";
  png_uint_32 width = 0, height = 0;  // set when they are too large
};

void OnError(png_structp png, png_const_charp message) {
  auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
  std::snprintf(in->message, sizeof in->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t n) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (n > in->bytes.size() - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->bytes.data() + in->at, n);
  in->at += n;
}

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The libpng calls, apart from any C++ object: an error jumps back here.
// Returns false with in.message set on an error; `s` and `rows` belong to
// the caller.
bool ReadPng(PngRead& r, PngInput& in, Surface& s, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &in, OnRead);
  // Every chunk but the picture's own (IHDR, PLTE, tRNS, IDAT, IEND) is
  // skipped unparsed: none of them changes the RGB pixels we keep.
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_user_limits(r.png, 1u << 24, 1u << 24);
  png_set_chunk_cache_max(r.png, 16);
  png_set_chunk_malloc_max(r.png, 1u << 20);
  png_read_info(r.png, r.info);
  png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
  if (static_cast<uint64_t>(w) * h > kMaxPicturePixels) {
    in.width = w;
    in.height = h;
    return false;
  }
  // Eight-bit RGB with a padding byte: the surface's own layout, so rows
  // decode in place. 16-bit samples keep their high byte.
  png_set_strip_16(r.png);
  png_set_packing(r.png);
  png_set_expand(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_strip_alpha(r.png);
  png_set_filler(r.png, 0, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(w) * 4) png_error(r.png, "unexpected row layout");
  s.Resize(static_cast<int>(w), static_cast<int>(h));
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(s.StoredPixel(0, static_cast<int>(y)));
  // What follows the picture data is not read: it cannot change a pixel.
  png_read_image(r.png, rows.data());
  return true;
}

}  // namespace

Result<Surface> DecodePng(std::string_view bytes, const std::string& path) {
  PngInput in{bytes};
  PngRead r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, OnError, OnWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.info) return PictureProblem(path, "cannot read the picture (out of memory)");
  Surface s;
  std::vector<png_bytep> rows;
  if (!ReadPng(r, in, s, rows)) {
    if (in.width > 0) return PictureTooLarge(path, in.width, in.height);
    return PictureProblem(path, std::string("damaged PNG picture (") + in.message + ")");
  }
  return s;
}

}  // namespace lv

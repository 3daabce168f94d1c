// SPDX-License-Identifier: MIT
#include "media/png_writer/png.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lv {

namespace {

// Turns a surface into a PNG on disk through libpng. Write has Pixels flatten the surface into one
// byte buffer, makes a table of pointers to its rows, opens the file and hands both to Encode. A
// libpng error jumps back into Encode and leaves its text in the ErrorState that Write owns; Write
// then chooses between that text and the stream's errno. The public functions differ only in
// passing an opacity mask or not.
struct ErrorState {
  std::string message;
};

// libpng requires that its error handler does not return, hence the jump to the setjmp in Encode.
// The first message is kept.
void OnError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<ErrorState*>(png_get_error_ptr(png));
  if (st && st->message.empty()) st->message = msg;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Rows of 8-bit RGB or RGBA, built before any libpng call so that nothing
// with a destructor lives across its longjmp.
std::vector<uint8_t> Pixels(const Surface& s, const std::vector<uint8_t>* opaque) {
  int w = s.Width(), h = s.Height();
  size_t channels = opaque ? 4 : 3;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * channels);
  std::vector<Color> row(static_cast<size_t>(w));
  uint8_t* p = out.data();
  for (int y = 0; y < h; ++y) {
    s.ReadRow(0, y, w, row.data());
    for (int x = 0; x < w; ++x) {
      Color c = row[x];
      *p++ = c & 0xFF;
      *p++ = (c >> 8) & 0xFF;
      *p++ = (c >> 16) & 0xFF;
      if (opaque) {
        // Widened before multiplying: with w = 10, pixel (3, 2) has index 23. Pixels past the end
        // of a short mask become transparent.
        size_t i = static_cast<size_t>(y) * w + x;
        *p++ = i < opaque->size() && (*opaque)[i] ? 255 : 0;
      }
    }
  }
  return out;
}

// Encodes with libpng; false (and the library's message) on failure. Kept
// free of objects with destructors between setjmp and the end.
bool Encode(FILE* f, int w, int h, bool alpha, std::vector<png_bytep>& rows, ErrorState& st) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, OnError, OnWarning);
  if (!png) {
    st.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    st.message = "out of memory";
    return false;
  }
  // Zero on the direct call, non-zero when OnError jumps here. Both pointers are set before this
  // point, so they are still valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Flat pixel art: no row filter and a light deflate give small files fast.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Status Write(const std::string& path, const Surface& s, const std::vector<uint8_t>* opaque) {
  int w = s.Width(), h = s.Height();
  std::vector<uint8_t> pixels = Pixels(s, opaque);
  size_t stride = static_cast<size_t>(w) * (opaque ? 4 : 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // The rows point into `pixels`, which must stay alive and unresized until Encode returns. For
  // RGB with w = 10 the stride is 30, so row 2 starts at byte 60.
  for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = pixels.data() + stride * y;

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return FileProblem{path, std::strerror(errno), errno};
  struct stat sb {};
  // Asked while the descriptor is still open; it keeps the removal below away from a device or
  // pipe.
  bool regular = ::fstat(fileno(f), &sb) == 0 && S_ISREG(sb.st_mode);
  ErrorState st;
  bool ok = Encode(f, w, h, opaque != nullptr, rows, st);
  int writeError = std::ferror(f) ? errno : 0;
  // fclose flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0 && !writeError) writeError = errno ? errno : EIO;
  if (ok && !writeError) return Ok();
  if (regular) std::remove(path.c_str());  // no half-written picture left behind
  if (writeError) return FileProblem{path, std::strerror(writeError), writeError};
  return FileProblem{path, st.message.empty() ? "cannot write the picture" : st.message};
}

}  // namespace

Status WritePng(const std::string& path, const Surface& s) { return Write(path, s, nullptr); }

Status WritePngWithAlpha(const std::string& path, const Surface& s, const std::vector<uint8_t>& opaque) {
  return Write(path, s, &opaque);
}

}  // namespace lv

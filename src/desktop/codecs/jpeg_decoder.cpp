// SPDX-License-Identifier: MIT
// JPEG through libjpeg, with the size its own header reader finds checked
// before anything is decoded, the first error ending the load, warnings
// (damaged data the decoder gets past) kept quiet, and bounds on memory and
// on the number of scans a progressive picture may take.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "media/pictures/picture_codecs.h"

namespace lv {

namespace {

// A real progressive picture has about ten scans. Each scan goes over the
// whole picture again, so a file of a few hundred kilobytes that repeats
// one scan thousands of times takes seconds, a larger one hours.
constexpr int kMaxScans = 100;

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX] = "";
};

void OnError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  e->mgr.format_message(info, e->message);
  std::longjmp(e->back, 1);
}

void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxScans);
    std::longjmp(e->back, 1);
  }
}

struct JpegRead {
  jpeg_decompress_struct info{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  bool created = false;
  ~JpegRead() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// The libjpeg calls, apart from any C++ object: an error jumps back here.
// Four-component pictures come out as their raw samples, the first as blue,
// the second as green and the third as red, as the desktop has always shown
// them.
bool ReadJpeg(JpegRead& r, std::string_view bytes, Surface& s, std::vector<JSAMPLE>& line, bool& tooLarge) {
  r.info.err = jpeg_std_error(&r.error.mgr);
  r.error.mgr.error_exit = OnError;
  r.error.mgr.emit_message = OnMessage;
  if (setjmp(r.error.back)) return false;
  jpeg_create_decompress(&r.info);
  r.created = true;
  r.progress.progress_monitor = OnProgress;
  r.info.progress = &r.progress;
  r.info.mem->max_memory_to_use = 512L << 20;
  jpeg_mem_src(&r.info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&r.info, TRUE);
  if (static_cast<uint64_t>(r.info.image_width) * r.info.image_height > kMaxPicturePixels) {
    tooLarge = true;
    return false;
  }
  const bool cmyk = r.info.num_components == 4;
  r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
  r.info.quantize_colors = FALSE;
  jpeg_start_decompress(&r.info);
  const int w = static_cast<int>(r.info.output_width), h = static_cast<int>(r.info.output_height);
  s.Resize(w, h);
  if (cmyk) line.resize(static_cast<size_t>(w) * 4);
  while (r.info.output_scanline < r.info.output_height) {
    const int y = static_cast<int>(r.info.output_scanline);
    Color* row = s.StoredPixel(0, y);
    JSAMPROW out = cmyk ? line.data() : reinterpret_cast<JSAMPROW>(row);
    jpeg_read_scanlines(&r.info, &out, 1);
    if (cmyk) {
      for (int x = 0; x < w; ++x) {
        const JSAMPLE* p = &line[static_cast<size_t>(x) * 4];
        row[x] = Rgb(p[2], p[1], p[0]);
      }
    } else {
      for (int x = 0; x < w; ++x) row[x] &= 0xFFFFFFu;  // the padding byte
    }
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

}  // namespace

Result<Surface> DecodeJpeg(std::string_view bytes, const std::string& path) {
  JpegRead r;
  Surface s;
  std::vector<JSAMPLE> line;
  bool tooLarge = false;
  if (!ReadJpeg(r, bytes, s, line, tooLarge)) {
    if (tooLarge) return PictureTooLarge(path, r.info.image_width, r.info.image_height);
    return PictureProblem(path, std::string("damaged JPEG picture (") + r.error.message + ")");
  }
  return s;
}

}  // namespace lv

// SPDX-License-Identifier: MIT
// The picture decoders of the browser build: BMP and PNG by our own
// readers (PNG's inflate by the browser's DecompressionStream), JPEG by the
// browser's own decoder.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "media/pictures/bmp_reader.h"
#include "media/pictures/picture_codecs.h"
#include "media/pictures/png_reader.h"

// clang-format off
// Returns the unpacked size (its bytes at *out, from malloc), or -1 with the
// reason at *out.
EM_ASYNC_JS(int, lv_js_inflate, (const uint8_t* src, int n, int limit, uint8_t** out), {
  const input = HEAPU8.slice(src, src + n);
  let chunks = [], total = 0, failure = null;
  try {
    const stream = new Blob([input]).stream().pipeThrough(new DecompressionStream('deflate'));
    const reader = stream.getReader();
    while (true) {
      const r = await reader.read();
      if (r.done) break;
      chunks.push(r.value);
      total += r.value.length;
      if (total > limit) { reader.cancel(); break; }
    }
  } catch (e) {
    failure = String(e && e.message || e);
  }
  if (failure !== null && total === 0) {
    const m = 'damaged compressed data (' + failure + ')';
    const len = lengthBytesUTF8(m) + 1, p = _malloc(len);
    stringToUTF8(m, p, len);
    HEAPU32[out >> 2] = p;
    return -1;
  }
  const size = Math.min(total, limit);
  const p = _malloc(Math.max(size, 1));
  let at = 0;
  for (const c of chunks) {
    const take = Math.min(c.length, size - at);
    HEAPU8.set(c.subarray(0, take), p + at);
    at += take;
    if (at >= size) break;
  }
  HEAPU32[out >> 2] = p;
  return size;
});

// Writes width and height to wh[0..1] and RGBA bytes to *out (from malloc);
// returns 0, or -1 when the browser cannot decode the bytes.
EM_ASYNC_JS(int, lv_js_decode_jpeg, (const uint8_t* src, int n, int* wh, uint8_t** out), {
  const input = HEAPU8.slice(src, src + n);
  try {
    const bitmap = await createImageBitmap(new Blob([input], {type: 'image/jpeg'}),
                                           {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const pixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const p = _malloc(pixels.length);
    HEAPU8.set(pixels, p);
    HEAP32[wh >> 2] = bitmap.width;
    HEAP32[(wh >> 2) + 1] = bitmap.height;
    HEAPU32[out >> 2] = p;
    return 0;
  } catch (e) {
    return -1;
  }
});
// clang-format on

namespace lv {

Result<Surface> DecodeBmp(std::string_view bytes, const std::string& path) { return ReadBmp(bytes, path); }

Result<Surface> DecodePng(std::string_view bytes, const std::string& path) {
  return ReadPng(bytes, path, [](std::string_view zlib, size_t limit) -> Result<std::string> {
    uint8_t* out = nullptr;
    int n = lv_js_inflate(reinterpret_cast<const uint8_t*>(zlib.data()), static_cast<int>(zlib.size()),
                          static_cast<int>(limit), &out);
    if (n < 0) {
      std::string why(reinterpret_cast<char*>(out));
      std::free(out);
      return ContentProblem(why);
    }
    std::string unpacked(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    std::free(out);
    return unpacked;
  });
}

Result<Surface> DecodeJpeg(std::string_view bytes, const std::string& path) {
  int wh[2] = {0, 0};
  uint8_t* out = nullptr;
  if (lv_js_decode_jpeg(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), wh, &out) != 0)
    return PictureProblem(path, "not a picture (the browser cannot decode this JPEG)");
  Surface s(wh[0], wh[1]);
  for (int y = 0; y < wh[1]; ++y)
    for (int x = 0; x < wh[0]; ++x) {
      const uint8_t* p = out + (static_cast<size_t>(y) * wh[0] + x) * 4;
      s.Set(x, y, Rgb(p[0], p[1], p[2]));
    }
  std::free(out);
  return s;
}

}  // namespace lv

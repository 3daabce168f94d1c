// LoadPicture for the browser build while the shared picture loader still
// names the desktop's picture library: the same checks in the same order
// (bounded read, claimed size, known signature), then our decoders.
#include <cstdint>

#include "base/failure.h"
#include "base/files.h"
#include "platform/gif.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"

namespace lv {

Surface LoadPicture(const std::string& path) {
  FilePrefix file = ReadFilePrefix(path, kPictureLimit);
  if (file.truncated) Fail(path + ": picture too large");
  const std::string& b = file.bytes;
  if (b.compare(0, 4, "GIF8") == 0) return DecodeGif(b, path);
  if (b.compare(0, 2, "BM") == 0) return DecodeBmp(b, path);
  if (b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return DecodePng(b, path);
  if (b.compare(0, 3, "\xFF\xD8\xFF") == 0) return DecodeJpeg(b, path);
  Fail(path + ": not a picture (not a BMP, GIF, PNG or JPEG file)");
}

}  // namespace lv

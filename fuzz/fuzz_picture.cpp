// SPDX-License-Identifier: MIT
// Picture loading: BMP, GIF, JPEG and PNG as the sheet loader reads them.
#include "base/failure.h"
#include "fuzz_support.h"
#include "media/pictures/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto path = lvfuzz::Scratch() / "picture.bmp";
  lvfuzz::WriteBytes(path, lvfuzz::AsText(data, size));
  try {
    lv::Surface s = lv::LoadPicture(path.string());
    if (s.Width() > 0 && s.Height() > 0) (void)s.Get(s.Width() - 1, s.Height() - 1);
  } catch (const lv::Failure&) {
  }
  return 0;
}

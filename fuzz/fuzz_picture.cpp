// SPDX-License-Identifier: MIT
// Picture loading: BMP, GIF, JPEG and PNG as the sheet loader reads them.
// A refusal is a problem in the Result; anything thrown is a fault.
#include "fuzz_support.h"
#include "media/pictures/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto path = lvfuzz::Scratch() / "picture.bmp";
  lvfuzz::WriteBytes(path, lvfuzz::AsText(data, size));
  lv::Result<lv::Surface> read = lv::ReadPicture(path.string());
  if (read) {
    const lv::Surface& s = read.value();
    if (s.Width() > 0 && s.Height() > 0) (void)s.Get(s.Width() - 1, s.Height() - 1);
  }
  return 0;
}

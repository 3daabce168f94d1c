// SPDX-License-Identifier: MIT
// Writes the window's built-in icon as a PNG with transparency, for the
// desktop file and the file manager, at any size: the 32 x 32 pixel art
// scaled by nearest neighbour.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/png_writer/png.h"
#include "shell/form.h"

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[2]) : 32;
  if (argc < 2 || argc > 3 || size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon OUT.png [SIZE]\n");
    return 2;
  }
  std::vector<uint8_t> opaque;
  lv::Surface icon = lv::MakeIcon(opaque);
  const int w = icon.Width(), h = icon.Height();
  lv::Surface out(size, size);
  std::vector<uint8_t> outOpaque(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int sx = x * w / size, sy = y * h / size;
      out.Set(x, y, icon.Get(sx, sy));
      outOpaque[static_cast<size_t>(y) * size + x] = opaque[static_cast<size_t>(sy) * w + sx];
    }
  if (const lv::Status written = lv::WritePngWithAlpha(argv[1], out, outOpaque); !written) {
    std::fprintf(stderr, "make_icon: %s\n", written.problem().Line().c_str());
    return 1;
  }
  return 0;
}

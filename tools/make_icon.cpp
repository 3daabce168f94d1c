// Writes the window's built-in icon as a PNG with transparency, for the
// desktop file and the file manager.
#include <cstdio>

#include "platform/png.h"
#include "shell/form.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.png\n");
    return 2;
  }
  std::vector<uint8_t> opaque;
  lv::Surface icon = lv::MakeIcon(opaque);
  std::string err = lv::WritePngWithAlpha(argv[1], icon, opaque);
  if (!err.empty()) {
    std::fprintf(stderr, "make_icon: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

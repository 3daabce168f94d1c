// SPDX-License-Identifier: MIT
// The PNG writer: what is written reads back pixel for pixel, compressed,
// and a write that fails says why.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "media/png_writer/png.h"
#include "support/session.h"

using namespace lvtest;

namespace {

// Each colour byte follows a different rule of x and y, so swapped channels, rows or columns show
// up. x * 7 is not masked: it stays within its byte up to x = 36, the last column of the 37 pixel
// wide picture.
lv::Surface Pattern(int w, int h) {
  lv::Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.Set(x, y, static_cast<lv::Color>((x * 7) | ((y * 13) & 0xFF) << 8 | ((x ^ y) & 0xFF) << 16));
  return s;
}

// Reads a PNG back as 0xAABBGGRR pixels.
std::vector<uint32_t> ReadBack(const std::filesystem::path& p, int& w, int& h) {
  // An unreadable file gives an empty vector and leaves w and h as they were, so the caller's size
  // check fails on its zeros.
  SDL_Surface* raw = IMG_Load(p.c_str());
  if (!raw) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(raw);
  w = s->w, h = s->h;
  std::vector<uint32_t> out;
  // Rows are found through the pitch, since SDL may pad them beyond w * 4 bytes.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x]);
  SDL_FreeSurface(s);
  return out;
}

}  // namespace

TEST(PngWriter, ReadsBackPixelForPixel) {
  TempDir dir;
  lv::Surface s = Pattern(37, 21);
  ASSERT_TRUE(lv::WritePng((dir / "rgb.png").string(), s));
  std::vector<uint8_t> opaque(37 * 21);
  // Every third pixel is transparent, from index 0; as 37 is not a multiple of 3, the transparent
  // columns shift from row to row.
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = i % 3 != 0;
  ASSERT_TRUE(lv::WritePngWithAlpha((dir / "rgba.png").string(), s, opaque));
  int w = 0, h = 0;
  auto rgb = ReadBack(dir / "rgb.png", w, h);
  ASSERT_EQ(w, 37);
  ASSERT_EQ(h, 21);
  auto rgba = ReadBack(dir / "rgba.png", w, h);
  ASSERT_EQ(rgba.size(), rgb.size());
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) {
      size_t i = static_cast<size_t>(y) * 37 + x;
      uint32_t want = s.Get(x, y) & 0xFFFFFFu;
      EXPECT_EQ(rgb[i], want | 0xFF000000u) << x << "," << y;
      // A transparent pixel must keep its colour: only the alpha byte turns 0.
      EXPECT_EQ(rgba[i], want | (opaque[i] ? 0xFF000000u : 0u)) << x << "," << y;
    }
}

TEST(PngWriter, FlatPicturesAreSmall) {
  TempDir dir;
  lv::Surface s(224, 224);
  lv::FillBox(s, 0, 0, 223, 223, 0x336699);
  lv::FillBox(s, 20, 30, 119, 79, 0xFFFFFF);
  ASSERT_TRUE(lv::WritePng((dir / "flat.png").string(), s));
  EXPECT_LT(std::filesystem::file_size(dir / "flat.png"), 2000u);  // 150 KB raw
}

TEST(PngWriter, AFailedWriteSaysWhy) {
  TempDir dir;
  lv::Surface s = Pattern(8, 8);
  const std::string missing = (dir / "no" / "such" / "x.png").string();
  lv::Status written = lv::WritePng(missing, s);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.problem().error, ENOENT);
  EXPECT_EQ(written.problem().Line(), missing + ": No such file or directory");
  // /dev/full can be opened but fails writes with ENOSPC, so it tests an error that comes after
  // the open; not every system has it.
  if (std::filesystem::exists("/dev/full")) {
    written = lv::WritePng("/dev/full", Pattern(64, 64));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.problem().error, ENOSPC);
    EXPECT_EQ(written.problem().Line(), "/dev/full: No space left on device");
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
  }
}

// SPDX-License-Identifier: MIT
// BMP through SDL_image's own BMP reader (it reads the RLE and bitfield
// variants); only this reader runs, never the library's format guessing.
#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "media/pictures/picture_codecs.h"

namespace lv {

namespace {

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, FreeSurface>;

}  // namespace

Result<Surface> DecodeBmp(std::string_view bytes, const std::string& path) {
  if (bytes.size() > INT_MAX) return PictureProblem(path, "picture file too large");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return PictureProblem(path, std::string("cannot read the picture (") + SDL_GetError() + ")");
  SurfacePtr loaded(IMG_LoadBMP_RW(rw));
  SDL_RWclose(rw);
  if (!loaded) return PictureProblem(path, std::string("damaged BMP picture (") + IMG_GetError() + ")");
  if (static_cast<uint64_t>(loaded->w) * static_cast<uint64_t>(loaded->h) > kMaxPicturePixels)
    return PictureTooLarge(path, static_cast<uint64_t>(loaded->w), static_cast<uint64_t>(loaded->h));
  // Converted straight into the surface's rows: a plain copy, no blending
  // and no colour key, as a conversion of the format does.
  Surface s(loaded->w, loaded->h);
  if (s.Width() == 0 || s.Height() == 0) return s;
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormatFrom(s.StoredPixel(0, 0), s.Width(), s.Height(), 32,
                                                      s.Width() * 4, SDL_PIXELFORMAT_XBGR8888));
  if (!target) return PictureProblem(path, std::string("cannot convert the picture (") + SDL_GetError() + ")");
  SDL_SetSurfaceBlendMode(loaded.get(), SDL_BLENDMODE_NONE);
  SDL_SetColorKey(loaded.get(), SDL_FALSE, 0);
  if (SDL_BlitSurface(loaded.get(), nullptr, target.get(), nullptr) != 0)
    return PictureProblem(path, std::string("cannot convert the picture (") + SDL_GetError() + ")");
  // The padding byte is not part of the colour.
  for (int y = 0; y < s.Height(); ++y) {
    Color* row = s.StoredPixel(0, y);
    for (int x = 0; x < s.Width(); ++x) row[x] &= 0xFFFFFFu;
  }
  return s;
}

}  // namespace lv

#include "platform/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "base/failure.h"

namespace lv {

Surface LoadPicture(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) Fail(path + ": not a picture (" + IMG_GetError() + ")");
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XBGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) Fail(path + ": cannot convert picture");
  Surface s(rgb->w, rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) s.Set(x, y, row[x] & 0xFFFFFFu);
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return s;
}

}  // namespace lv

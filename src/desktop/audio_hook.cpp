// SPDX-License-Identifier: MIT
// The audio thread's side of the desktop audio: the mixer's music hook has
// the tunes render, then writes their output in the mixer's format.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "desktop/sdl_audio.h"

namespace lv::sdl_audio {

void SdlAudio::Hook(void* self, Uint8* stream, int len) {
  auto& a = *static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / 4;
  int done = 0;
  while (done < frames) {
    int n = std::min<int>(frames - done, static_cast<int>(a.left_.size()));
    float* l = a.left_.data();
    float* r = a.right_.data();
    std::fill(l, l + n, 0.0f);
    std::fill(r, r + n, 0.0f);
    a.tunes_.Render(l, r, n);
    for (int i = 0; i < n; ++i) {
      out[2 * (done + i)] = static_cast<int16_t>(std::lround(std::clamp(l[i], -1.0f, 1.0f) * 32767.0f));
      out[2 * (done + i) + 1] = static_cast<int16_t>(std::lround(std::clamp(r[i], -1.0f, 1.0f) * 32767.0f));
    }
    done += n;
  }
}

}  // namespace lv::sdl_audio

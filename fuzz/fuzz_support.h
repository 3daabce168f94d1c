// SPDX-License-Identifier: MIT
#pragma once
// Shared set-up of the fuzz targets: one scratch folder per process and a
// fresh headless game per input, as the player has at start-up.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "headless/headless.h"
#include "shell/form.h"
#include "shell/game.h"
#include "loop/main_loop.h"

namespace lvfuzz {

// A folder under the system's temporary folder, removed when the process
// ends normally (a crash leaves it for the post-mortem).
inline const std::filesystem::path& Scratch() {
  static std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lvfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A fresh program: headless back end, start-up values, the window's
// surfaces, its folder at HOME.
struct FreshGame {
  explicit FreshGame(const std::filesystem::path& home) {
    headless = lv::InstallHeadless(platform, {});
    game.env.home = home;
    game.env.headless = true;
    std::filesystem::create_directories(home);
    lv::CreateForm(game);
    lv::SetStartupValues(game);
  }
  lv::Platform platform;
  std::shared_ptr<lv::HeadlessState> headless;
  lv::Game game{platform};
};

}  // namespace lvfuzz

// SPDX-License-Identifier: MIT
#pragma once
// An in-process game for the loader and stage tests: the headless back end,
// a music device that answers the length query, a home folder in a temporary
// directory, and the start-up values of a fresh program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/load_game.h"
#include "headless/headless.h"
#include "shell/form.h"
#include "shell/game.h"
#include "loop/main_loop.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace lvtest {

class LengthAudio : public lv::Audio {
 public:
  void PlayWave(const std::string&) override {}
  int SendMci(const std::string& command, std::string& reply) override {
    reply = command == "status MIDIFILE length" ? length : "";
    return 0;
  }
  std::string length = "5000";
};

struct ContentGame {
  explicit ContentGame(std::deque<std::string> answers = {}) {
    lv::HeadlessConfig config;
    config.openAnswers = std::move(answers);
    headless = lv::InstallHeadless(platform, std::move(config));
    auto a = std::make_unique<LengthAudio>();
    audio = a.get();
    platform.audio = std::move(a);
    platform.logEnabled = true;
    game.env.home = dir.path / "home";
    std::filesystem::create_directories(game.env.home);
    lv::CreateForm(game);
    lv::SetStartupValues(game);
  }

  // LoadGame under the failure model; true when it did not fail. What it
  // printed on stderr lands in `err`.
  bool Load(const std::string& path) {
    testing::internal::CaptureStderr();
    bool ok = true;
    try {
      lv::LoadGame(game, path);
    } catch (const lv::Failure&) {
      ok = false;
    }
    err = testing::internal::GetCapturedStderr();
    return ok;
  }
  bool Load(const GameSpec& spec, const std::string& sub = "g") { return Load(WriteGame(dir / sub, spec).string()); }

  TempDir dir;
  lv::Platform platform;
  std::shared_ptr<lv::HeadlessState> headless;
  LengthAudio* audio = nullptr;
  lv::Game game{platform};
  lv::GameState& s = game.state;
  std::string err;
};

}  // namespace lvtest

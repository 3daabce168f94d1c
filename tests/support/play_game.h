// SPDX-License-Identifier: MIT
#pragma once
// An in-process play scene on a map given as cell codes: fake keys, focus and
// audio, frames run the way the main loop runs them (a Failure ends the
// frame's procedure, FrameCount grows after every call).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/game.h"

namespace lvtest {

class FakeKeyboard : public lv::Keyboard {
 public:
  bool KeyDown(int vk) override { return held.count(vk) != 0; }
  std::set<int> held;
};

class FakeWindow : public lv::Window {
 public:
  void SetCaption(const std::string&) override {}
  void SetIcon(const lv::Surface&, const std::vector<uint8_t>&) override {}
  void Show() override {}
  bool IsActive() override { return active; }
  bool ProcessMessages() override { return false; }
  void Present(const lv::Surface&) override { ++presents; }
  void MessageBox(const std::string&, const std::string&, lv::BoxIcon) override {}
  void Destroy() override {}
  bool active = true;
  int presents = 0;
};

// Music device with a position that the test sets; every command is logged
// by the platform.
class FakeAudio : public lv::Audio {
 public:
  void PlayWave(const std::string&) override {}
  int SendMci(const std::string& command, std::string& reply) override {
    reply = command == "status MIDIFILE position" ? std::to_string(position) : "";
    return 0;
  }
  long position = 0;
};

struct PlayGame {
  // rows[r][c] is the cell code of map row r, column c; all rows as long as
  // the first. The array gets the spare row and column of zeros.
  explicit PlayGame(const std::vector<std::vector<int>>& rows);

  // Puts the hero at rest at (x, y) with the default physics.
  void PlaceHero(int x, int y);
  int AddFlyer(int x, int y, int speedX, int speedY, int alive = 1);
  int AddWalker(int x, int y, float speed, int facing = 1);

  // One frame of play; the failure's text when the procedure stopped at one.
  std::optional<std::string> Frame();
  void Hold(std::initializer_list<int> keys) { keyboard->held = keys; }

  lv::Platform platform;
  FakeKeyboard* keyboard;
  FakeWindow* window;
  FakeAudio* audio;
  lv::Game game{platform};
  lv::GameState& s = game.state;
};

}  // namespace lvtest

// SPDX-License-Identifier: MIT
#pragma once
// Whole stages in headless sessions: small maps whose view lies inside the
// level, the menu sounds switched on, a tiny tune, and readers for the trace
// and the shots.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "support/fixtures.h"
#include "support/session.h"

namespace lvtest {

// 12 x 12 cells, start at (5, 4) = (160, 128), a goal cell right under it
// and a floor under the goal: the hero falls into the goal in a few frames.
GameSpec GoalGame();
// 12 x 12 cells, start at (5, 2) = (160, 64), a hazard cell under it and no
// floor anywhere: the hero falls into the hazard and on through the level.
GameSpec HazardGame();
// 12 x 12 cells, start at (5, 4) = (160, 128) standing on a floor.
GameSpec FloorGame();

// The extension block with the default look and physics and the menu
// sounds "cursor.wav" and "decide.wav", so that menu sounds show in the trace.
std::string MenuSoundExtras();

// Writes a one-note standard MIDI file of 2.5 seconds.
void WriteTinyTune(const std::filesystem::path& path);

// A prepared home and game folder for one session.
struct Stage {
  explicit Stage(const GameSpec& spec, bool musicOn = true);
  SessionResult Run(int frames, const std::string& script, int seed = 7, std::vector<std::string> extra = {}) const;
  TempDir home, games;
  std::filesystem::path game;
  std::filesystem::path SavePath(const std::string& title = "Test") const { return home.path / (title + ".sav"); }
};

// The script line that starts the stage from the title: the decide key is
// pressed in frame 100 and released in 101, so the first play frame is 102.
std::string StartFromTitle();
// StartFromTitle() followed by these lines (frame -> keys held from then on;
// empty keys release all).
std::string ScriptOf(const std::map<long long, std::string>& lines);

// The trace line of frame f (the trace starts at 100); fails the test when
// the run did not get there.
const Json& At(const SessionResult& r, long long f);
// The frame whose procedure saw one of the scene codes, -1 if none.
long long FirstCall(const SessionResult& r, std::initializer_list<int> codes, long long from = 0);

// Hero fields in the trace line.
enum Hero { kX = 0, kY, kSpeedX, kSpeedY, kAirborne, kWalking, kFacing, kPose, kFrame };
long long HeroAt(const SessionResult& r, long long f, Hero field);

// How many of the paths in a list field end in `suffix`.
int CountEnding(const Json& list, const std::string& suffix);
bool Contains(const Json& list, const std::string& text);

// Shot of frame f from DIR (written with --shots DIR).
lv::Surface Shot(const std::filesystem::path& dir, long long f);
// Pixels of the colour in the rectangle [x1, x2] x [y1, y2].
int CountColor(const lv::Surface& s, int x1, int y1, int x2, int y2, lv::Color c);

constexpr lv::Color kWhite = lv::Rgb(255, 255, 255);
constexpr lv::Color kBlack = 0;
constexpr lv::Color kGrey = lv::Rgb(128, 128, 128);

}  // namespace lvtest

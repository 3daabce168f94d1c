// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/checked.h"

namespace lv {

// Scene codes.
enum SceneCode : int16_t {
  SceneTitle = 1,
  SceneOption = 2,
  ScenePlay = 3,
  SceneCleared = 4,
  SceneTimeUp = 5,
  SceneMissed = 6,
  SceneClearShown = 7,
  SceneTimeUpShown = 8,
  SceneMissShown = 9,
  ScenePause = 10,
  SceneQuit = 11,
};

constexpr int16_t kOn = -1;   // a switch that is on, a flag that says yes
constexpr int16_t kOff = 0;

constexpr int kMaxFlyers = 50;
constexpr int kMaxWalkers = 100;
constexpr int kKeyGateSize = 257;
constexpr int kSkinPartCount = 17;
constexpr int kMciReplyLength = 255;

// The level's cell codes, with a spare row and column of zeros; every
// access is bounds-checked (an index outside is a Failure).
class CellGrid {
 public:
  void Make(int32_t rows, int32_t cols) {  // rows x cols entries, all 0
    rows_ = rows;
    cols_ = cols;
    cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
  }
  void Clear() { Make(0, 0); }
  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }
  bool Contains(int64_t r, int64_t c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  int16_t& At(int64_t r, int64_t c) {
    if (!Contains(r, c)) [[unlikely]] Outside(r, c);
    return cells_[static_cast<size_t>(r) * cols_ + c];
  }
  int16_t At(int64_t r, int64_t c) const { return const_cast<CellGrid*>(this)->At(r, c); }

 private:
  // Out of line and cold, so that At stays small enough to inline: the
  // failure's text is built only when it happens.
  [[noreturn, gnu::cold, gnu::noinline]] static void Outside(int64_t r, int64_t c) {
    Fail("TileMap(" + std::to_string(r) + ", " + std::to_string(c) + ") outside the map");
  }

  int32_t rows_ = 0, cols_ = 0;
  std::vector<int16_t> cells_;
};

// An array with the game's bounds check.
template <typename T, size_t N>
struct Checked {
  std::array<T, N> v{};
  T& operator[](int64_t i) { return v[CheckIndex(i, N, "array")]; }
  const T& operator[](int64_t i) const { return v[CheckIndex(i, N, "array")]; }
  void Fill(const T& x) { v.fill(x); }
  static constexpr size_t size() { return N; }
};

struct SkinPart {
  int16_t SrcX = 0, SrcY = 0, DstX = 0, DstY = 0, Width = 0, Height = 0;
};

// A save-record entry: empty, a text or a 16-bit integer.
using SaveValue = std::variant<std::monostate, std::string, int16_t>;

// The shared record of the game: every member that more than one procedure
// uses, with the original's widths. Texts are UTF-8.
struct GameState {
  // Scene and timing
  int16_t Scene = 0;
  int32_t FrameCount = 0;
  int32_t EndFrame = 0;
  int32_t SaveNoticeUntil = 0;
  int16_t CurtainHalf = 0;

  // Options and key codes
  int16_t SoundOn = kOff;
  int16_t MusicOn = kOff;
  int16_t KeyJump = 0, KeySpare = 0, KeyLeft = 0, KeyRight = 0, KeyDown = 0, KeyUp = 0, KeyPause = 0,
          KeySave = 0;
  Checked<int32_t, kKeyGateSize> KeyGate;
  int16_t MenuCursor = 0;

  // Music device
  int16_t MusicReady = kOff;
  int32_t MusicLength = 0;
  std::string MciReply = std::string(kMciReplyLength, '\0');

  // Loaded game
  int16_t GameLoaded = 0;
  std::string GameFile, GameFolder, GameTitle, GameNote, SheetFile;
  int16_t TimeLimit = 0;
  int16_t WalkPeriod = 0;
  std::string JumpSound, StompSound, ClearSound, MissSound, CursorSound, DecideSound, MusicFile;
  int16_t CustomLook = 0;
  int16_t MenuStyle = 0;
  CellGrid TileMap;
  int16_t LastCol = 0;
  int32_t LastRow = 0;
  int16_t StartX = 0, StartY = 0;
  Checked<SkinPart, kSkinPartCount> SkinParts;

  // Used while a game file is read
  std::string MapLine;
  int16_t HasExtras = kOff;
  std::array<uint8_t, 3> RgbBytes{};
  std::string SkinMarker;

  // Colours and physics
  Checked<int32_t, 7> Colors;
  int16_t MaxRun = 0, MaxFall = 0, JumpPower = 0, StompBounce = 0;

  // Hero
  int16_t PlayerX = 0, PlayerY = 0;
  int16_t SpeedX = 0, SpeedY = 0;
  int16_t Airborne = kOff;
  int16_t Walking = kOff;
  uint8_t Facing = 0;
  uint8_t Pose = 0;
  uint8_t PlayerFrame = 0;
  int16_t TimeLeft = 0;

  // Flyers
  int16_t LastFlyer = 0;
  Checked<int16_t, kMaxFlyers> FlyerAlive, FlyerX, FlyerY, FlyerHomeX, FlyerHomeY, FlyerSpeedX, FlyerSpeedY;

  // Walkers
  int16_t LastWalker = 0;
  Checked<int16_t, kMaxWalkers> WalkerState, WalkerX, WalkerY;
  Checked<float, kMaxWalkers> WalkerHomeX, WalkerHomeY, WalkerSpeed;
  Checked<uint8_t, kMaxWalkers> WalkerFacing;

  // Save slot
  Checked<SaveValue, 4> SaveData;

  // Handed from the loader to DrawMapTile
  int16_t TileCol = 0, TileRow = 0;
};

// The default palette.
constexpr std::array<int32_t, 7> kDefaultColors = {
    255 + 256 * 255 + 65536 * 255,  // 0 panel fill: white
    0,                              // 1 text outline: black
    255 + 256 * 255 + 65536 * 255,  // 2 text: white
    128 + 256 * 128 + 65536 * 128,  // 3 unavailable row: grey
    255,                            // 4 "ON": red
    65536 * 255,                    // 5 "OFF": blue
    100 + 256 * 100 + 65536 * 100,  // 6 cursor disc and fill colour: dark grey
};

constexpr int16_t kDefaultMaxRun = 4, kDefaultMaxFall = 10, kDefaultJumpPower = 15, kDefaultStompBounce = 10;

}  // namespace lv

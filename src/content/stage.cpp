// SPDX-License-Identifier: MIT
#include "content/stage.h"

#include <cmath>
#include <system_error>

#include "base/checked.h"
#include "base/codepage.h"
#include "base/files.h"
#include "base/paths.h"
#include "services/sound.h"

namespace lv {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kTagText = 8;     // VT_BSTR
constexpr uint16_t kTagInt16 = 2;    // VT_I2

constexpr const char* kBadSaveText = "セーブデータが不正です。";
constexpr const char* kBadSaveCaption = "警告";

// Low byte first, whatever the machine's own order: 300 (0x012C) is written as 2C 01.
void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// The bytes go through unsigned char because a plain char of 0x80 or more may be negative, and its
// sign bits would then spoil the other half. The caller checks that at + 1 is inside the text.
uint16_t GetU16(const std::string& in, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
}

// The save file's four values into SaveData, or why they are unusable.
Status ReadSaveFile(Game& game, const fs::path& path) {
  GameState& s = game.state;
  // Only the 16 + n bytes of the layout are needed, and n < 64 KB.
  Result<FilePrefix> read = ReadFilePrefix(path, kSaveLimit);
  if (!read) {
    FileProblem problem = read.problem();
    problem.doing = "save file";
    return problem;
  }
  const FilePrefix& prefix = read.value();
  const std::string& b = prefix.bytes;
  if (b.size() < 4) return ContentProblem("save file too short");
  if (GetU16(b, 0) != kTagText) return ContentProblem("save file does not begin with a text");
  size_t n = GetU16(b, 2);
  if (b.size() < 16 + n && prefix.truncated) return ContentProblem("save file larger than " + SizeText(kSaveLimit));
  if (b.size() < 16 + n) return ContentProblem("save file too short");
  Converted title = TryDecodeToUtf8(std::string_view(b).substr(4, n), game.env.codepage);
  if (title.problem == Converted::Problem::kCutOff)
    return ContentProblem("text cut off inside a character at byte " + std::to_string(title.at));
  if (title.problem == Converted::Problem::kInvalid)
    return ContentProblem("text not valid in " + game.env.codepage + " at byte " + std::to_string(title.at));
  s.SaveData[0] = std::move(title.text);
  for (int i = 1; i <= 3; ++i) {
    size_t at = 4 + n + static_cast<size_t>(i - 1) * 4;
    if (GetU16(b, at) != kTagInt16)
      return ContentProblem("save file value " + std::to_string(i) + " is not a 16-bit integer");
    s.SaveData[i] = static_cast<int16_t>(GetU16(b, at + 2));
  }
  return Ok();
}

// The largest float below 3: r x 1.5 + 1.5 for the largest r rounds to 3
// itself, and a walker's speed stays below 3.
const float kBelowThree = std::nextafter(3.0f, 0.0f);

// A save slot that cannot be used ends the set-up at step 3, with why.
Status SetUpStage(Game& game, int16_t resume) {
  GameState& s = game.state;
  // 1. Walkers on their spawn cells.
  for (int32_t i = 0; i <= s.LastWalker; ++i) {
    s.WalkerState[i] = 1;
    s.WalkerX[i] = ToInt16(s.WalkerHomeX[i]);
    s.WalkerY[i] = ToInt16(s.WalkerHomeY[i]);
    float speed = static_cast<float>(static_cast<double>(game.rng.Next()) * 1.5 + 1.5);
    s.WalkerSpeed[i] = speed < kBelowThree ? speed : kBelowThree;
    s.WalkerFacing[i] = 1;
  }
  // 2. Flyers on theirs.
  for (int32_t i = 0; i <= s.LastFlyer; ++i) {
    s.FlyerAlive[i] = 1;
    s.FlyerX[i] = s.FlyerHomeX[i];
    s.FlyerY[i] = s.FlyerHomeY[i];
    s.FlyerSpeedX[i] = static_cast<int16_t>(std::floor(static_cast<double>(game.rng.Next()) * 3 + 2));
    s.FlyerSpeedY[i] = s.FlyerSpeedX[i] == 3 ? 2 : 3;
  }
  // 3. Position and time.
  if (resume == 0) {
    s.PlayerX = s.StartX;
    s.PlayerY = s.StartY;
    s.TimeLeft = s.TimeLimit;
  } else if (SaveSlotExists(game)) {
    if (Status read = ReadSaveFile(game, SaveFilePath(game)); !read) return read;
    const auto* title = std::get_if<std::string>(&s.SaveData[0]);
    if (!title || *title != s.GameTitle) return ContentProblem("save file of another title");
    int16_t x = std::get<int16_t>(s.SaveData[1]);
    int16_t y = std::get<int16_t>(s.SaveData[2]);
    int16_t t = std::get<int16_t>(s.SaveData[3]);
    s.PlayerX = x;
    s.PlayerY = y;
    s.TimeLeft = t;
    // Enemies that would start on top of the resumed hero are gone for this
    // stage. Compared in 32 bits: a hero near the right or bottom edge of a
    // wide level must not overflow the window's bounds.
    const int32_t px = s.PlayerX, py = s.PlayerY;
    for (int32_t i = 0; i <= s.LastWalker; ++i) {
      int32_t wx = s.WalkerX[i], wy = s.WalkerY[i];
      if (px - 64 < wx && wx < px + 64 && py - 32 < wy && wy < py + 32) s.WalkerState[i] = 0;
    }
    for (int32_t i = 0; i <= s.LastFlyer; ++i) {
      int32_t fx = s.FlyerX[i], fy = s.FlyerY[i];
      if (px - 96 < fx && fx < px + 96 && py - 96 < fy && fy < py + 96) s.FlyerAlive[i] = 0;
    }
  }
  // 4. The tune from its beginning.
  if (s.MusicOn && s.MusicReady) {
    SendMci(game, "seek MIDIFILE to 0");
    SendMci(game, "play MIDIFILE notify");
  }
  // 5. The hero at rest.
  s.Pose = 0;
  s.Walking = kOff;
  s.Facing = 3;
  s.Airborne = kOff;
  s.SpeedX = 0;
  s.SpeedY = 0;
  // 6. No save notice.
  s.SaveNoticeUntil = s.FrameCount;
  return Ok();
}

}  // namespace

void StartStage(Game& game, int16_t resume) {
  const Status set = SetUpStage(game, resume);
  if (set) return;
  // Play begins anyway, where step 3 left the hero; --verbose says why.
  ReportFailure(game, "StartStage", set.problem().Line());
  game.platform.MessageBox(kBadSaveCaption, kBadSaveText, BoxIcon::Warning);
}

fs::path SaveFilePath(const Game& game) {
  auto name = SaveFileName(game.state.GameTitle);
  if (!name) return {};
  return game.env.home / *name;
}

// The error code overload makes a file that cannot be examined count as no save instead of
// throwing.
bool SaveSlotExists(Game& game) {
  auto name = SaveFileName(game.state.GameTitle);
  if (!name || IsHiddenName(*name)) return false;
  std::error_code ec;
  return fs::is_regular_file(game.env.home / *name, ec);
}

void WriteSaveFile(Game& game) {
  GameState& s = game.state;
  const auto* title = std::get_if<std::string>(&s.SaveData[0]);
  if (!title) Fail("SaveData(0) is not a text");
  auto name = SaveFileName(*title);
  if (!name) Fail("the title \"" + *title + "\" cannot name a file");
  std::string encoded = EncodeFromUtf8(*title, game.env.codepage);
  if (encoded.size() > 0xFFFF) Fail("the title is too long for a save file");
  std::string out;
  out.reserve(16 + encoded.size());
  PutU16(out, kTagText);
  PutU16(out, static_cast<uint16_t>(encoded.size()));
  out += encoded;
  for (int i = 1; i <= 3; ++i) {
    const auto* v = std::get_if<int16_t>(&s.SaveData[i]);
    if (!v) Fail("SaveData(" + std::to_string(i) + ") is not a 16-bit integer");
    PutU16(out, kTagInt16);
    PutU16(out, static_cast<uint16_t>(*v));
  }
  auto path = game.env.home / *name;
  const Status written = WriteFileAtomic(path, out);
  game.writeProblems.Note(game.platform, path.string(), written, "the game cannot be saved");
  if (!written) Fail("save file: " + written.problem().Line());
}

// Having no save is no error.
void DeleteSaveFile(Game& game) {
  if (!SaveSlotExists(game)) return;
  std::error_code ec;
  fs::remove(SaveFilePath(game), ec);
  if (ec) Fail("save file cannot be deleted: " + ec.message());
}

}  // namespace lv

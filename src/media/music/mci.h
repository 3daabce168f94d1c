// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "media/music/midi.h"

namespace lv {

// Error codes, numbered as winmm numbers them.
constexpr int kMciOk = 0;
constexpr int kMciErrUnrecognizedKeyword = 259;
constexpr int kMciErrUnrecognizedCommand = 261;
constexpr int kMciErrInvalidDeviceName = 263;
constexpr int kMciErrMissingCommandString = 267;
constexpr int kMciErrMissingParameter = 273;
constexpr int kMciErrUnsupportedFunction = 274;
constexpr int kMciErrFileNotFound = 275;
constexpr int kMciErrOutOfRange = 282;
constexpr int kMciErrDuplicateAlias = 289;
constexpr int kMciErrMissingDeviceName = 292;
constexpr int kMciErrBadTimeFormat = 293;
constexpr int kMciErrInvalidFile = 296;

// One opened tune, in milliseconds.
class MusicDevice {
 public:
  virtual ~MusicDevice() = default;
  virtual int64_t LengthMs() = 0;    // rounded down
  virtual int64_t PositionMs() = 0;  // rounded down
  virtual bool Playing() = 0;
  // From the current position to the end, once.
  virtual void Play() = 0;
  // Keeps the position; sounding notes end.
  virtual void Stop() = 0;
  // Stops and moves to `ms`.
  virtual void Seek(int64_t ms) = 0;
  // The headless sleep step (ignored by devices with their own clock).
  virtual void AdvanceClock(double /*ms*/) {}
};

// Makes devices for files: the device, or why the file does not open (the
// interpreter answers with TuneOpenError's code).
class MusicDriver {
 public:
  virtual ~MusicDriver() = default;
  virtual Result<std::unique_ptr<MusicDevice>> Open(const std::string& path) = 0;
};

// The most events a tune may hold within one millisecond: 65,536, sixteen
// times every note and controller of all sixteen channels at once. A real
// tune's busiest instant holds a few hundred.
inline constexpr size_t kTuneEventsAtOnce = size_t{1} << 16;

// Why a song is not played although it parses: more events within one
// millisecond than that. Nothing otherwise.
std::optional<std::string> TuneBurstFault(const MidiSong& song);

// Reads and parses a MIDI file for a driver: the song, or why not. Either
// problem is said on stderr, and so is the damage of a song that opens
// damaged.
Result<MidiSong> LoadSong(const std::string& path);
// The MCI error of an open that LoadSong refused: a file that could not be
// opened at all is not found, any other is invalid.
int TuneOpenError(const FileProblem& problem);

// A tune that is played by a clock rather than a synthesizer: the headless
// device (advanced by the main loop's sleep step) and the desktop's device
// when there is no audio output at all.
class ClockedMusicDevice : public MusicDevice {
 public:
  explicit ClockedMusicDevice(const MidiSong& song)
      : lengthMs_(song.ToMs(song.lengthUnits)), floorLength_(song.LengthMs()) {}
  int64_t LengthMs() override { return floorLength_; }
  int64_t PositionMs() override;
  bool Playing() override { return playing_; }
  void Play() override { playing_ = position_ < lengthMs_; }
  void Stop() override { playing_ = false; }
  void Seek(int64_t ms) override;
  void AdvanceClock(double ms) override;

 private:
  double lengthMs_;
  int64_t floorLength_;
  double position_ = 0;
  bool playing_ = false;
};

// The MCI command strings the game sends, over any music driver:
//   open "PATH" alias NAME, set NAME time format milliseconds,
//   status NAME length|position|mode, seek NAME to 0|start|end|N,
//   play NAME [from N], stop NAME, pause NAME, resume NAME, close NAME|all;
// "notify" and "wait" are accepted everywhere and change nothing (no
// notification is ever sent). Keywords and aliases ignore letter case.
// A command that fails leaves an empty reply.
class MciInterpreter {
 public:
  explicit MciInterpreter(MusicDriver& driver) : driver_(driver) {}

  int Send(const std::string& command, std::string& reply);
  void ForEachDevice(const std::function<void(MusicDevice&)>& f);
  MusicDevice* Find(const std::string& alias);

 private:
  int Open(const std::string& path, const std::vector<std::string>& args);

  MusicDriver& driver_;
  std::map<std::string, std::unique_ptr<MusicDevice>> devices_;
};

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "base/paths.h"
#include "media/music/mci.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/ascii.h"
#include "base/files.h"
#include "base/report.h"

namespace lv {

namespace {

// Splits on blanks; a token in double quotes may hold blanks.
std::vector<std::string> Tokens(const std::string& command) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < command.size()) {
    char c = command[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '"') {
      // For "a b" in quotes at index 0 the closing quote is at 4, so substr(1, 3) drops both
      // quotes. Without a closing quote the token runs to the end of the command, and i then
      // passes the size, which ends the loop. An empty pair of quotes still yields an empty token.
      size_t end = command.find('"', i + 1);
      if (end == std::string::npos) end = command.size();
      out.push_back(command.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = command.find_first_of(" \t\r\n", i);
    if (end == std::string::npos) end = command.size();
    out.push_back(command.substr(i, end - i));
    i = end;
  }
  return out;
}

// Accepts digits only, with no sign or blanks. Fifteen digits at most cannot overflow int64_t. out
// may hold a partial value after a failure, so use it only when this returns true.
bool WholeNumber(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 15) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Expects a word already in lower case.
bool IsFlag(const std::string& w) { return w == "notify" || w == "wait"; }

}  // namespace

// Slides over the events, comparing each with the one 65,536 places later; the loop condition
// keeps that index in range, so a song of 65,536 events or fewer always passes. With 65,537 events
// all at time 0 the difference is 0, below unitsPerMs, and the fault is reported at 0 ms.
std::optional<std::string> TuneBurstFault(const MidiSong& song) {
  const std::vector<MidiEvent>& ev = song.events;
  for (size_t i = 0; i + kTuneEventsAtOnce < ev.size(); ++i) {
    // Sorted by time: the first and the last of a run of one more than the
    // bound lie within one millisecond.
    if (ev[i + kTuneEventsAtOnce].units - ev[i].units < song.unitsPerMs)
      return "more than " + std::to_string(kTuneEventsAtOnce) + " events within one millisecond (at " +
             std::to_string(song.FloorMs(ev[i].units)) + " ms)";
  }
  return std::nullopt;
}

Result<MidiSong> LoadSong(const std::string& path) {
  // Each refusal goes through here, so it is reported once and names the path as the caller gave
  // it. The opened flag is left as it came, because TuneOpenError picks its code by it.
  auto refuse = [&](FileProblem problem) {
    problem.path = path;
    problem.doing = "cannot open the tune";
    ReportLine(problem.Line());
    return problem;
  };
  Result<FilePrefix> read = ReadFilePrefix(std::filesystem::u8path(path), kTuneLimit);
  if (!read) {
    FileProblem problem = read.problem();
    problem.path = path;
    if (problem.error == ENOENT) problem.reason = "no such file";
    return refuse(std::move(problem));
  }
  const FilePrefix& bytes = read.value();
  // A tune is read whole: one past the bound is refused, not played cut.
  if (bytes.truncated)
    return refuse(
        ContentProblem("larger than " + SizeText(kTuneLimit) + ", the most of a tune that is read"));
  Result<MidiSong> song = ParseMidi(bytes.bytes);
  if (!song) return refuse(song.problem());
  // A burst that no tune holds would only cost the synthesizer.
  if (auto burst = TuneBurstFault(song.value())) return refuse(ContentProblem(*burst));
  // Damage is no refusal: the song is still returned, with only a line in the report.
  if (!song.value().damage.empty())
    ReportLine("the tune " + path + " is damaged (" + song.value().damage + "); it plays up to the damage");
  return song;
}

int TuneOpenError(const FileProblem& problem) {
  return problem.opened ? kMciErrInvalidFile : kMciErrFileNotFound;
}

// The position is kept as a fraction and rounded down only here. The cap keeps the answer from
// passing LengthMs().
int64_t ClockedMusicDevice::PositionMs() {
  return std::min(floorLength_, static_cast<int64_t>(std::floor(position_)));
}

// The upper limit is the exact length, not the rounded one. In a tune of 1000.6 ms, Seek(1000)
// leaves 0.6 ms to run, so a Play after it still starts.
void ClockedMusicDevice::Seek(int64_t ms) {
  playing_ = false;
  position_ = std::clamp(static_cast<double>(ms), 0.0, lengthMs_);
}

// In a tune of 1000 ms, a step of 25 from 990 stops at 1000 and clears playing_. The position
// stays at the end, so Play does nothing until a Seek moves it back.
void ClockedMusicDevice::AdvanceClock(double ms) {
  if (!playing_) return;
  position_ = std::min(lengthMs_, position_ + ms);
  if (position_ >= lengthMs_) playing_ = false;
}

// Open stores the aliases in lower case, so the lookup must lower its argument too. The map keeps
// ownership: the pointer is good only until that device is closed.
MusicDevice* MciInterpreter::Find(const std::string& alias) {
  auto it = devices_.find(AsciiLowered(alias));
  return it == devices_.end() ? nullptr : it->second.get();
}

// f must not close a device through this interpreter, since erasing from the map would invalidate
// the running iteration.
void MciInterpreter::ForEachDevice(const std::function<void(MusicDevice&)>& f) {
  for (auto& [name, device] : devices_) f(*device);
}

namespace {

// "from" belongs to play alone; resume with it gets the unrecognized keyword code. The number is
// checked before Seek, so a refused command leaves the device as it was. Without "from", play goes
// on from the current position.
int PlayCommand(MusicDevice& d, const std::string& verb, const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "from" && verb == "play") {
    int64_t ms;
    if (!WholeNumber(args[1], ms)) return kMciErrOutOfRange;
    if (ms > d.LengthMs()) return kMciErrOutOfRange;
    d.Seek(ms);
  } else if (!args.empty()) {
    return args[0] == "to" ? kMciErrUnsupportedFunction : kMciErrUnrecognizedKeyword;
  }
  d.Play();
  return kMciOk;
}

// A number may equal LengthMs() but not pass it. In the last test WholeNumber sets ms before the
// comparison reads it, so the order of the two conditions matters.
int SeekCommand(MusicDevice& d, const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "to") return args.empty() ? kMciErrMissingParameter : kMciErrUnrecognizedKeyword;
  int64_t ms;
  if (args[1] == "start")
    ms = 0;
  else if (args[1] == "end")
    ms = d.LengthMs();
  else if (!WholeNumber(args[1], ms) || ms > d.LengthMs())
    return kMciErrOutOfRange;
  d.Seek(ms);
  return kMciOk;
}

// Milliseconds are the only format, so there is nothing to store and no device is needed.
int SetCommand(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "time" && args[1] == "format") {
    if (args[2] == "milliseconds" || args[2] == "ms") return kMciOk;
    return kMciErrBadTimeFormat;
  }
  return args.empty() ? kMciErrMissingParameter : kMciErrUnsupportedFunction;
}

// Joining the words with single blanks lets the two-word item "time format" be compared like the
// others. A paused device answers "stopped", as pause and stop are the same call.
int StatusCommand(MusicDevice& d, const std::vector<std::string>& args, std::string& reply) {
  std::string what;
  for (const std::string& a : args) {
    if (!what.empty()) what += ' ';
    what += a;
  }
  if (what == "length")
    reply = std::to_string(d.LengthMs());
  else if (what == "position")
    reply = std::to_string(d.PositionMs());
  else if (what == "mode")
    reply = d.Playing() ? "playing" : "stopped";
  else if (what == "ready")
    reply = "true";
  else if (what == "time format")
    reply = "milliseconds";
  else
    return what.empty() ? kMciErrMissingParameter : kMciErrUnsupportedFunction;
  return kMciOk;
}

}  // namespace

// Without an alias the path itself names the device. The value after "type" is skipped unread.
// "alias" or "type" as the last word has no value and ends as an unrecognized keyword.
int MciInterpreter::Open(const std::string& path, const std::vector<std::string>& args) {
  std::string alias = path;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string w = AsciiLowered(args[i]);
    if ((w == "alias" || w == "type") && i + 1 < args.size()) {
      if (w == "alias") alias = args[i + 1];
      ++i;
    } else if (w != "shareable") {
      return kMciErrUnrecognizedKeyword;
    }
  }
  // Tested before the driver runs, so a duplicate reads no file and leaves the open device in
  // place.
  if (Find(alias)) return kMciErrDuplicateAlias;
  // Games made on Windows name their tune in any letter case and with "\".
  Result<std::unique_ptr<MusicDevice>> device = driver_.Open(ResolveGameFile(path).string());
  if (!device) return TuneOpenError(device.problem());
  devices_[AsciiLowered(alias)] = std::move(device.value());
  return kMciOk;
}

// Splits the command, settles the errors that need no device, then finds the device and hands the
// remaining words to the function for the verb. The reply is cleared first, and only a successful
// status fills it.
int MciInterpreter::Send(const std::string& command, std::string& reply) {
  reply.clear();
  std::vector<std::string> t = Tokens(command);
  if (t.empty()) return kMciErrMissingCommandString;
  const std::string verb = AsciiLowered(t[0]);
  if (t.size() < 2) return verb == "open" || verb == "close" || verb == "play" || verb == "stop" ||
                                   verb == "seek" || verb == "set" || verb == "status" || verb == "pause" ||
                                   verb == "resume"
                               ? kMciErrMissingDeviceName
                               : kMciErrUnrecognizedCommand;
  // Everything after the device name, flags dropped, in lower case.
  std::vector<std::string> args;
  for (size_t i = 2; i < t.size(); ++i) {
    std::string w = AsciiLowered(t[i]);
    // The words of open stay as written; Open lowers the keywords and the alias itself.
    if (!IsFlag(w)) args.push_back(verb == "open" ? t[i] : w);
  }
  if (verb == "open") return Open(t[1], args);
  // Handled before Find, because "all" is no alias and would be refused as an invalid device name.
  if (verb == "close" && AsciiLowered(t[1]) == "all") {
    devices_.clear();
    return args.empty() ? kMciOk : kMciErrUnrecognizedKeyword;
  }

  bool known = verb == "close" || verb == "play" || verb == "stop" || verb == "pause" || verb == "resume" ||
               verb == "seek" || verb == "set" || verb == "status";
  // Comes before the device lookup, so an unknown verb gives 261 even when the device name is
  // wrong too.
  if (!known) return kMciErrUnrecognizedCommand;
  MusicDevice* d = Find(t[1]);
  if (!d) return kMciErrInvalidDeviceName;

  if (verb == "close") {
    if (!args.empty()) return kMciErrUnrecognizedKeyword;
    // This destroys the device d points to, so d must not be used afterwards.
    devices_.erase(AsciiLowered(t[1]));
    return kMciOk;
  }
  if (verb == "stop" || verb == "pause") {
    if (!args.empty()) return kMciErrUnrecognizedKeyword;
    d->Stop();
    return kMciOk;
  }
  if (verb == "play" || verb == "resume") return PlayCommand(*d, verb, args);
  if (verb == "seek") return SeekCommand(*d, args);
  if (verb == "set") return SetCommand(args);
  // Only status is left here, since the known test let no other verb through.
  return StatusCommand(*d, args, reply);
}

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "app/trace.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>

#include "base/codepage.h"
#include "base/files.h"
#include "base/sha256.h"
#include "base/report.h"
#include "media/png_writer/png.h"

namespace lv {

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  static const char kHexUpper[] = "0123456789ABCDEF";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    // Plain runs go in one piece.
    size_t j = i;
    while (j < s.size()) {
      const auto c = static_cast<unsigned char>(s[j]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++j;
    }
    out.append(s, i, j - i);
    i = j;
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (const size_t n = Utf8SequenceLength(s, i)) {
        out.append(s, i, n);
        i += n;
      } else {
        // Not UTF-8: the byte itself, losslessly, as a lone low surrogate.
        const char esc[6] = {'\\', 'u', 'D', 'C', kHexUpper[c >> 4], kHexUpper[c & 15]};
        out.append(esc, 6);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
      }
    }
    ++i;
  }
  out += '"';
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Inline in the line builder: a line has hundreds of numbers.
[[gnu::always_inline]] inline char* PutInt(char* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  if (u < 10) {
    *p = static_cast<char>('0' + u);
    return p + 1;
  }
  if (u < 100) {
    std::memcpy(p, kDigitPairs + 2 * u, 2);
    return p + 2;
  }
  // Digits from the right, two at a time, straight into place.
  int n = 3;
  for (uint64_t t = u;; t /= 10000, n += 4) {
    if (t < 1000) break;
    if (t < 10000) { n += 1; break; }
    if (t < 100000) { n += 2; break; }
    if (t < 1000000) { n += 3; break; }
  }
  char* const end = p + n;
  char* t = end;
  while (u >= 100) {
    t -= 2;
    std::memcpy(t, kDigitPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u < 10) {
    *--t = static_cast<char>('0' + u);
  } else {
    t -= 2;
    std::memcpy(t, kDigitPairs + 2 * u, 2);
  }
  return end;
}

// The shortest decimals of the last floats written, by their bits: the
// conversion is the dearest part of a line, and a stage's walkers keep
// their speeds (or their negations) from frame to frame. A slot holds the
// exact text std::to_chars gave for its bits, so a hit writes the same
// bytes. Two ways a set, the newest first: up to two live speeds sharing a
// set both stay.
struct FloatSlot {
  uint32_t bits = 0;
  uint8_t len = 0;  // 0: empty
  char text[19];
};
constexpr int kFloatSets = 512;
thread_local FloatSlot floatSlots[kFloatSets][2];

// A piece of a line built in place: no temporary strings. The caller makes
// room for it first (see the bounds in AppendTraceLine).
class Piece {
 public:
  explicit Piece(char* p) : p_(p) {}
  template <size_t N>
  Piece& operator<<(const char (&text)[N]) {
    std::memcpy(p_, text, N - 1);
    p_ += N - 1;
    return *this;
  }
  Piece& operator<<(int64_t v) {
    p_ = PutInt(p_, v);
    return *this;
  }
  Piece& Float(float f) {
    p_ = WriteTraceFloat(p_, f);
    return *this;
  }
  char* end() const { return p_; }

 private:
  char* p_;
};

// A buffer of at least `n` bytes to build a line's numeric part in, kept
// from line to line (it only grows, so it is never cleared or filled).
char* Scratch(size_t n) {
  thread_local std::string buf;
  if (buf.size() < n) buf.resize(n);
  return buf.data();
}

void List(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    AppendJsonString(out, items[i]);
  }
  out += ']';
}

int32_t GateOf(const GameState& s, int16_t key) {
  return key >= 0 && key < kKeyGateSize ? s.KeyGate.v[key] : 0;
}

}  // namespace

char* WriteTraceInt(char* p, int64_t v) { return PutInt(p, v); }

char* WriteTraceFloat(char* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  FloatSlot* set = floatSlots[(bits * 0x9E3779B1u) >> 23];
  for (int way = 0; way < 2; ++way)
    if (set[way].len && set[way].bits == bits) {
      std::memcpy(p, set[way].text, sizeof set[way].text);
      return p + set[way].len;
    }
  char* end = std::to_chars(p, p + kTraceFloatRoom, f).ptr;
  const size_t n = static_cast<size_t>(end - p);
  if (n <= sizeof set[0].text) {
    set[1] = set[0];
    set[0].bits = bits;
    set[0].len = static_cast<uint8_t>(n);
    std::memcpy(set[0].text, p, n);
  }
  return end;
}

std::string JsonString(const std::string& s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

void AppendTraceLine(std::string& o, const Game& game, int call, const std::optional<std::string>& failure) {
  const GameState& s = game.state;
  using I = int64_t;
  // Bounds of what each piece can write: its text plus kTraceIntRoom per
  // number and kTraceFloatRoom per float, with margin.
  constexpr size_t kHead = 512, kFlyer = 8 + 5 * kTraceIntRoom, kWalker = 8 + 4 * kTraceIntRoom + kTraceFloatRoom;
  const bool loaded = s.GameLoaded == 1;
  const int flyers = loaded ? std::min<int>(s.LastFlyer + 1, kMaxFlyers) : 0;
  const int walkers = loaded ? std::min<int>(s.LastWalker + 1, kMaxWalkers) : 0;
  char* const start = Scratch(kHead + kFlyer * static_cast<size_t>(std::max(flyers, 0)) +
                              kWalker * static_cast<size_t>(std::max(walkers, 0)) + kHead);
  Piece p(start);
  p << "{\"f\":" << I{s.FrameCount} << ",\"call\":" << I{call} << ",\"scene\":" << I{s.Scene} << ",\"hero\":["
    << I{s.PlayerX} << "," << I{s.PlayerY} << "," << I{s.SpeedX} << "," << I{s.SpeedY} << "," << I{s.Airborne} << ","
    << I{s.Walking} << "," << I{s.Facing} << "," << I{s.Pose} << "," << I{s.PlayerFrame} << "],\"time\":"
    << I{s.TimeLeft} << ",\"cursor\":" << I{s.MenuCursor} << ",\"sound\":" << I{s.SoundOn} << ",\"music\":"
    << I{s.MusicOn} << ",\"loaded\":" << I{s.GameLoaded} << ",\"flyers\":[";
  for (int i = 0; i < flyers; ++i) {
    if (i) p << ",";
    p << "[" << I{s.FlyerX.v[i]} << "," << I{s.FlyerY.v[i]} << "," << I{s.FlyerSpeedX.v[i]} << ","
      << I{s.FlyerSpeedY.v[i]} << "," << I{s.FlyerAlive.v[i]} << "]";
  }
  p << "],\"walkers\":[";
  for (int i = 0; i < walkers; ++i) {
    if (i) p << ",";
    p << "[" << I{s.WalkerX.v[i]} << "," << I{s.WalkerY.v[i]} << ",";
    p.Float(s.WalkerSpeed.v[i]) << "," << I{s.WalkerState.v[i]} << "," << I{s.WalkerFacing.v[i]} << "]";
  }
  p << "],\"gate\":{\"jump\":" << I{GateOf(s, s.KeyJump)} << ",\"up\":" << I{GateOf(s, s.KeyUp)} << ",\"down\":"
    << I{GateOf(s, s.KeyDown)} << ",\"pause\":" << I{GateOf(s, s.KeyPause)} << "},\"end\":[" << I{s.EndFrame} << ","
    << I{s.CurtainHalf} << "],\"notice\":" << I{s.SaveNoticeUntil} << ",\"waves\":";
  o.append(start, p.end());
  const PassLog& log = game.platform.log;
  List(o, log.waves);
  o += ",\"mci\":";
  List(o, log.mci);
  o += ",\"boxes\":";
  List(o, log.boxes);
  if (failure) {
    o += ",\"fail\":";
    AppendJsonString(o, *failure);
  }
  o += '}';
}

std::string TraceLine(const Game& game, int call, const std::optional<std::string>& failure) {
  std::string o;
  AppendTraceLine(o, game, call, failure);
  return o;
}

namespace {

// The game open at the first pass, for the recording's header: its file's
// digest says which game a replay must be given.
void NameRecordedGame(const Game& game, Recorder& recorder) {
  const GameState& s = game.state;
  if (!s.GameLoaded) return;
  // Gone since it was loaded: the header names no game.
  if (Result<FilePrefix> read = ReadFilePrefix(s.GameFile, kGameFileLimit))
    recorder.SetGame(Sha256Hex(read.value().bytes), s.GameTitle);
}

}  // namespace

void SessionObserver::BeginPass(Game& game) {
  // Headless, only the shots read what the window shows.
  if (headless) game.form.clientReadLater = !shotsDir.empty();
  if (recorder && !recorderBegun_) {
    recorderBegun_ = true;
    NameRecordedGame(game, *recorder);
  }
  if (recorder) recorder->BeginPass(game.state.FrameCount);
  if (headless) HeadlessBeginPass(*headless, game.state.FrameCount);
}

void SessionObserver::EndPass(Game& game, int call, const std::optional<std::string>& failure) {
  if (recorder) recorder->EndPass();
  if (trace) {
    line_.clear();
    AppendTraceLine(line_, game, call, failure);
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), trace);
  }
  if (!shotsDir.empty() && (!shotFrames || shotFrames->Contains(game.state.FrameCount))) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", static_cast<int>(game.state.FrameCount));
    if (const Status written = WritePng(shotsDir + name, game.form.Client); !written)
      ReportLine(written.problem().Line());
  }
}

}  // namespace lv

#include "app/trace.h"

#include <charconv>
#include <cstring>
#include <cstdio>

#include "platform/png.h"

namespace lv {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there
// starts none (overlong forms, surrogates and code points past U+10FFFF
// are not valid).
size_t Utf8Length(const std::string& s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  const size_t left = s.size() - i;
  auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < left && at(i + k) >= lo && at(i + k) <= hi;
  };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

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
      if (const size_t n = Utf8Length(s, i)) {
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

// A piece of a line built in place: numbers by std::to_chars, no
// temporary strings.
class Piece {
 public:
  template <size_t N>
  Piece& operator<<(const char (&text)[N]) {
    std::memcpy(p_, text, N - 1);
    p_ += N - 1;
    return *this;
  }
  Piece& operator<<(int64_t v) {
    p_ = std::to_chars(p_, p_ + 24, v).ptr;
    return *this;
  }
  // The shortest decimal that reads back as the same 32-bit float.
  Piece& Float(float f) {
    p_ = std::to_chars(p_, p_ + 48, f).ptr;
    return *this;
  }
  void AppendTo(std::string& out) { out.append(buf_, p_); }

 private:
  char buf_[512];
  char* p_ = buf_;
};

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

std::string JsonString(const std::string& s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}

void AppendTraceLine(std::string& o, const Game& game, int call, const std::optional<std::string>& failure) {
  const GameState& s = game.state;
  using I = int64_t;
  {
    Piece p;
    p << "{\"f\":" << I{s.FrameCount} << ",\"call\":" << I{call} << ",\"scene\":" << I{s.Scene} << ",\"hero\":["
      << I{s.PlayerX} << "," << I{s.PlayerY} << "," << I{s.SpeedX} << "," << I{s.SpeedY} << "," << I{s.Airborne} << ","
      << I{s.Walking} << "," << I{s.Facing} << "," << I{s.Pose} << "," << I{s.PlayerFrame} << "],\"time\":"
      << I{s.TimeLeft} << ",\"cursor\":" << I{s.MenuCursor} << ",\"sound\":" << I{s.SoundOn} << ",\"music\":"
      << I{s.MusicOn} << ",\"loaded\":" << I{s.GameLoaded} << ",\"flyers\":[";
    p.AppendTo(o);
  }
  const bool loaded = s.GameLoaded == 1;
  if (loaded)
    for (int i = 0; i <= s.LastFlyer && i < kMaxFlyers; ++i) {
      Piece p;
      if (i) p << ",";
      p << "[" << I{s.FlyerX.v[i]} << "," << I{s.FlyerY.v[i]} << "," << I{s.FlyerSpeedX.v[i]} << ","
        << I{s.FlyerSpeedY.v[i]} << "," << I{s.FlyerAlive.v[i]} << "]";
      p.AppendTo(o);
    }
  o += "],\"walkers\":[";
  if (loaded)
    for (int i = 0; i <= s.LastWalker && i < kMaxWalkers; ++i) {
      Piece p;
      if (i) p << ",";
      p << "[" << I{s.WalkerX.v[i]} << "," << I{s.WalkerY.v[i]} << ",";
      p.Float(s.WalkerSpeed.v[i]) << "," << I{s.WalkerState.v[i]} << "," << I{s.WalkerFacing.v[i]} << "]";
      p.AppendTo(o);
    }
  {
    Piece p;
    p << "],\"gate\":{\"jump\":" << I{GateOf(s, s.KeyJump)} << ",\"up\":" << I{GateOf(s, s.KeyUp)} << ",\"down\":"
      << I{GateOf(s, s.KeyDown)} << ",\"pause\":" << I{GateOf(s, s.KeyPause)} << "},\"end\":[" << I{s.EndFrame} << ","
      << I{s.CurtainHalf} << "],\"notice\":" << I{s.SaveNoticeUntil} << ",\"waves\":";
    p.AppendTo(o);
  }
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

void SessionObserver::BeginPass(Game& game) {
  // Headless, only the shots read what the window shows.
  if (headless) game.form.clientReadLater = !shotsDir.empty();
  if (headless) HeadlessBeginPass(*headless, game.state.FrameCount);
  if (recorder) recorder->BeginPass(game.state.FrameCount);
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
    std::string err = WritePng(shotsDir + name, game.form.Client);
    if (!err.empty()) std::fprintf(stderr, "leapvista: %s\n", err.c_str());
  }
}

}  // namespace lv

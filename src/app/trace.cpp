#include "app/trace.h"

#include <charconv>
#include <cstdio>

#include "platform/png.h"

namespace lv {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// The shortest decimal that reads back as the same 32-bit float.
std::string FloatText(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += JsonString(items[i]);
  }
  return out + "]";
}

int32_t GateOf(const GameState& s, int16_t key) {
  return key >= 0 && key < kKeyGateSize ? s.KeyGate.v[key] : 0;
}

}  // namespace

std::string TraceLine(const Game& game, int call, const std::optional<std::string>& failure) {
  const GameState& s = game.state;
  std::string o;
  o.reserve(512);
  o += "{\"f\":" + Num(s.FrameCount) + ",\"call\":" + Num(call) + ",\"scene\":" + Num(s.Scene);
  o += ",\"hero\":[" + Num(s.PlayerX) + "," + Num(s.PlayerY) + "," + Num(s.SpeedX) + "," + Num(s.SpeedY) + "," +
       Num(s.Airborne) + "," + Num(s.Walking) + "," + Num(s.Facing) + "," + Num(s.Pose) + "," +
       Num(s.PlayerFrame) + "]";
  o += ",\"time\":" + Num(s.TimeLeft) + ",\"cursor\":" + Num(s.MenuCursor) + ",\"sound\":" + Num(s.SoundOn) +
       ",\"music\":" + Num(s.MusicOn) + ",\"loaded\":" + Num(s.GameLoaded);
  bool loaded = s.GameLoaded == 1;
  o += ",\"flyers\":[";
  if (loaded)
    for (int i = 0; i <= s.LastFlyer && i < kMaxFlyers; ++i)
      o += std::string(i ? ",[" : "[") + Num(s.FlyerX.v[i]) + "," + Num(s.FlyerY.v[i]) + "," +
           Num(s.FlyerSpeedX.v[i]) + "," + Num(s.FlyerSpeedY.v[i]) + "," + Num(s.FlyerAlive.v[i]) + "]";
  o += "],\"walkers\":[";
  if (loaded)
    for (int i = 0; i <= s.LastWalker && i < kMaxWalkers; ++i)
      o += std::string(i ? ",[" : "[") + Num(s.WalkerX.v[i]) + "," + Num(s.WalkerY.v[i]) + "," +
           FloatText(s.WalkerSpeed.v[i]) + "," + Num(s.WalkerState.v[i]) + "," + Num(s.WalkerFacing.v[i]) + "]";
  o += "],\"gate\":{\"jump\":" + Num(GateOf(s, s.KeyJump)) + ",\"up\":" + Num(GateOf(s, s.KeyUp)) +
       ",\"down\":" + Num(GateOf(s, s.KeyDown)) + ",\"pause\":" + Num(GateOf(s, s.KeyPause)) + "}";
  o += ",\"end\":[" + Num(s.EndFrame) + "," + Num(s.CurtainHalf) + "],\"notice\":" + Num(s.SaveNoticeUntil);
  const PassLog& log = game.platform.log;
  o += ",\"waves\":" + List(log.waves) + ",\"mci\":" + List(log.mci) + ",\"boxes\":" + List(log.boxes);
  if (failure) o += ",\"fail\":" + JsonString(*failure);
  o += "}";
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
    std::string line = TraceLine(game, call, failure);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), trace);
  }
  if (!shotsDir.empty() && (!shotFrames || shotFrames->Contains(game.state.FrameCount))) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.png", static_cast<int>(game.state.FrameCount));
    std::string err = WritePng(shotsDir + name, game.form.Client);
    if (!err.empty()) std::fprintf(stderr, "leapvista: %s\n", err.c_str());
  }
}

}  // namespace lv

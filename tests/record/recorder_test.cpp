// SPDX-License-Identifier: MIT
#include "record/recorder.h"

#include <gtest/gtest.h>

#include <random>

#include "input/input_script.h"
#include "input/key_model.h"

using lv::KeyIntake;
using lv::KeyRead;
using lv::Recorder;

namespace {

// One scripted pass: what the input step took in, then the key reads the game made, in order, and
// whether a close was asked for.
struct Pass {
  KeyIntake intake;
  std::vector<std::pair<int, KeyRead>> reads;
  bool close = false;
};

// The body a recorder writes for these passes, from frame 100 on.
std::string Record(const std::vector<Pass>& passes) {
  std::string text;
  {
    // The inner scope ends the recorder before the text is read, because its destructor may still
    // have output to write, and `text` outlives the lambda that appends to it.
    Recorder r([&](const std::string& t) { text += t; }, lv::RecordingHeader{});
    int64_t f = 100;
    for (const Pass& p : passes) {
      r.BeginPass(f++);
      if (p.close) r.NoteClose();
      r.TookIn(p.intake);
      for (auto [vk, how] : p.reads) r.Read(vk, how);
      r.EndPass();
    }
  }
  // The marker is 12 characters long. With default settings and no game set, its line is the last
  // of the header, so the rest is the body.
  return text.substr(text.find("\n# settings\n") + 12);
}

// An intake with the focus held and not lost during the step; `latched` lists the keys pressed in
// it.
KeyIntake Focused(std::vector<int> latched = {}) { return KeyIntake{true, false, std::move(latched)}; }

}  // namespace

TEST(Recorder, WritesHeldKeysTapsFocusAndClose) {
  // Passes count from 100 and a line appears only on a change. In the first case pass 100 writes
  // "100 32", pass 101 holds the same key and writes nothing, and pass 102 reads it up and writes
  // a bare "102".
  constexpr auto H = KeyRead::Held, L = KeyRead::Latched, U = KeyRead::Up;
  struct Case {
    const char* what;
    std::vector<Pass> passes;
    const char* body;
  } cases[] = {
      {"a key held for two passes", {{Focused(), {{32, H}}}, {Focused(), {{32, H}, {32, H}}}, {Focused(), {{32, U}}}},
       "100 32\n102\n"},
      {"a tap taken in and read in its pass", {{Focused({32}), {{32, L}, {32, U}}}, {Focused(), {{32, U}}}},
       "100\n100 +32\n"},
      {"a tap taken in, read passes later", {{Focused({82}), {}}, {Focused({82}), {}}, {Focused(), {{82, L}}}},
       "100\n100 +82\n"},
      {"a latch no step told of, read", {{Focused(), {{32, U}}}, {Focused(), {{32, L}}}}, "100\n101 +32\n"},
      {"a key held, and its latch", {{Focused(), {{39, H}}}, {Focused({32}), {{39, H}, {32, L}}}},
       "100 39\n101 +32\n"},
      {"a tap and a hold of one key in one pass", {{Focused({32}), {{32, H}}}}, "100 32\n"},
      {"the focus lost and found", {{Focused(), {}}, {KeyIntake{false, true, {}}, {{32, U}}}, {Focused(), {}}},
       "100\n101 !unfocus\n102 !focus\n"},
      {"the focus lost within a step drops the replay's latch",
       {{Focused({32}), {}}, {KeyIntake{true, true, {}}, {}}, {Focused(), {{32, U}}}},
       "100\n100 +32\n101 !unfocus\n101 !focus\n"},
      {"a latch while unfocused is not a tap", {{KeyIntake{false, false, {32}}, {{32, U}}}}, "100 !unfocus\n100\n"},
      {"the close request", {{Focused(), {}}, {Focused(), {}, true}}, "100\n101 !close\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Record(c.passes), c.body) << c.what;
}

TEST(Recorder, TheHeaderSaysHowToReplay) {
  std::string text;
  {
    lv::RecordingHeader h;
    h.seed = 42;
    h.settings = "#TRUE#,#FALSE#,32,88";
    Recorder r([&](const std::string& t) { text += t; }, h);
    // The line break in the title must come out as a space, or the rest of the title would leave
    // its comment line.
    r.SetGame(std::string(64, 'a'), "Hop\nTrail");
    r.BeginPass(100);
    r.EndPass();
  }
  EXPECT_EQ(text,
            "# leapvista recording\n# seed 42\n# settings #TRUE#,#FALSE#,32,88\n# game " + std::string(64, 'a') +
                " Hop Trail\n100\n");
  text.clear();
  { Recorder r([&](const std::string& t) { text += t; }, lv::RecordingHeader{}); }
  EXPECT_EQ(text, "# leapvista recording\n# seed 0\n# settings\n") << "written at the end of a session of no pass";
}

// Random keys through the key model, as the desktop feeds it (presses,
// then what is held at the end of the step; the focus lost now and then;
// Escape for the pause key), and random queries of the game keys: the
// recording, replayed by the script's keyboard with the same queries,
// reads every key the same.
TEST(Recorder, TheKeyModelsSessionReplaysQueryForQuery) {
  // The fixed seed and plain `%` draws give the same session on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  lv::KeyModel model([] { return lv::kDefaultGameKeys; });
  std::string text;
  Recorder recorder([&](const std::string& t) { text += t; }, lv::RecordingHeader{});
  // From here the model reports its intakes and reads to the recorder; the loop itself only marks
  // where passes begin and end.
  model.Listen(&recorder);
  const int keys[] = {32, 37, 39, 81, 82, 27};
  const int game[] = {32, 37, 39, 81, 82};
  std::array<bool, 256> held{};
  bool focused = true;
  std::vector<std::vector<std::pair<int, bool>>> asked;  // per pass: code, answer
  for (int64_t f = 0; f < 3000; ++f) {
    recorder.BeginPass(f);
    int events = static_cast<int>(rng() % 4);
    for (int e = 0; e < events; ++e) {
      int vk = keys[rng() % 6];
      // Each event flips one key. Two flips of a key that was up, within one pass, leave a press
      // that `Hold` below never shows as held: a tap.
      if (!held[vk]) {
        held[vk] = true;
        model.Press(vk);
      } else {
        held[vk] = false;
      }
    }
    if (rng() % 60 == 0) {
      // Clearing `held` too keeps the later `Hold` calls from bringing back keys from before the
      // loss. The focus may return in the same step or stay away for some passes.
      model.Drop();
      held.fill(false);
      focused = rng() % 2 == 0;
    } else if (!focused && rng() % 10 == 0) {
      focused = true;
    }
    for (int vk : keys) model.Hold(vk, held[vk]);
    model.SetFocused(focused);
    model.EndMessages();
    std::vector<std::pair<int, bool>> pass;
    int queries = static_cast<int>(rng() % 5);
    for (int q = 0; q < queries; ++q) {
      int vk = game[rng() % 5];
      // Order and repeats matter: a tap can answer down to the first query and up to the second.
      pass.emplace_back(vk, model.KeyDown(vk));
    }
    asked.push_back(pass);
    recorder.EndPass();
  }
  // The recorder is still alive here, so its destructor cannot complete the text before it is
  // parsed.
  recorder.Finish();
  lv::InputScript script = lv::InputScript::Parse(text, "recording");
  int taps = 0;
  for (const auto& line : script.Lines()) taps += static_cast<int>(line.taps.size());
  // Guards against a session of holds alone, which would pass without testing taps.
  EXPECT_GT(taps, 100) << "the session had taps to replay";
  for (int64_t f = 0; f < 3000; ++f) {
    script.Advance(f);
    // Held and latched both count as down, since the model's answer was only a bool.
    for (auto [vk, down] : asked[static_cast<size_t>(f)])
      ASSERT_EQ(script.Query(vk) != KeyRead::Up, down) << "key " << vk << " at pass " << f << "\n" << text;
  }
}

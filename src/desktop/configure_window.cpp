// SPDX-License-Identifier: MIT
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "desktop/configure.h"
#include "desktop/desktop.h"
#include "desktop/scancodes.h"
#include "input/vk.h"
#include "gfx/surface.h"

namespace lv {

namespace {

// Runs a small software-drawn SDL window in which the player rebinds keys, sound switches and pad
// buttons. RunConfigureWindow starts the display and joystick subsystems, opens the window and
// enters a loop that draws, answers second launches and hands events on until one of them ends the
// window. What an input means depends on two shared fields: the selected row, and whether that row
// is waiting for its new key or button. Changes gather in working copies of the settings and
// mappings, which reach the caller only through Save; nothing here writes a file.
const char* PadTargetLabel(const std::string& target) {
  if (target == "a") return "A";
  if (target == "start") return "Start";
  if (target == "y") return "Y";
  if (target == "dpleft") return "D-pad left";
  if (target == "dpright") return "D-pad right";
  if (target == "dpdown") return "D-pad down";
  if (target == "dpup") return "D-pad up";
  return "";
}

// The rows number 8 + 5 = 13, so they end at 40 + 13 * 20 = 300 and the status line at 306 still
// fits the height of 360. A new row moves the status line down by 20.
constexpr int kWidth = 440, kHeight = 360;
constexpr int kTop = 40, kRowHeight = 20;
// Rows: the eight keys, the two switches, then the three buttons.
constexpr int kSoundRow = kConfigureKeys, kMusicRow = kSoundRow + 1, kSaveRow = kMusicRow + 1,
              kDefaultsRow = kSaveRow + 1, kCancelRow = kDefaultsRow + 1, kRows = kCancelRow + 1;

// Red sits in the low byte, as the XBGR8888 texture expects: 0x60D0FF is red FF, green D0, blue
// 60, an amber.
constexpr Color kBackground = 0x402818, kText = 0xFFFFFF, kDim = 0xB0A090, kBar = 0x905830, kWarn = 0x60D0FF;

class ConfigureWindow {
 public:
  ConfigureWindow(const KeySettings& start, const KeySettings& defaults, const std::string& pads,
                  TextRenderer& text)
      : s_(start), defaults_(defaults), text_(text) {
    std::stringstream in(pads);
    std::string line;
    while (std::getline(in, line)) {
      // getline leaves the carriage return of a CRLF file at the end of the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Lines that do not parse are skipped, and of two lines with the same GUID the later one
      // wins.
      if (auto m = PadMapping::Parse(line)) known_[m->guid] = *m;
    }
  }
  // The texture goes before its renderer and the renderer before its window. The null checks
  // matter when Open stopped half way. The joystick subsystem must still be running here.
  ~ConfigureWindow() {
    for (SDL_Joystick* j : sticks_) SDL_JoystickClose(j);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  Status Open() {
    window_ = SDL_CreateWindow("Leapvista keys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                               kHeight, 0);
    // Each step runs only if the one before it succeeded, so the single check of texture_ below
    // covers all three.
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_)
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kWidth,
                                   kHeight);
    if (!texture_) return ContentProblem(SDL_GetError());
    return Ok();
  }

  std::optional<ConfigureResult> Run(InstanceServer* launches) {
    for (;;) {
      Draw();
      if (launches)
        launches->Serve([this](const InstanceRequest&) {
          if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
          SDL_RaiseWindow(window_);
          return std::string(kKeysWindowOpen);
        });
      SDL_Event e;
      // A launch waits at most this long for its answer.
      if (!SDL_WaitEventTimeout(&e, 50)) continue;
      // Empties the queue before the next redraw, so a burst of axis events costs one frame and
      // not one each.
      do {
        // The outer optional says that the window ends; the inner one, passed on here, is the
        // result or nothing for a cancel.
        if (auto done = Handle(e)) return *done;
      } while (SDL_PollEvent(&e));
    }
  }

 private:
  // The outcome when the event ends the window: a result (Save) or nullopt
  // (Cancel).
  std::optional<std::optional<ConfigureResult>> Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        // An empty inner optional inside a filled outer one: the window closes without a result. A
        // plain nullopt here would mean "carry on".
        return std::optional<ConfigureResult>();
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return std::optional<ConfigureResult>();
        break;
      case SDL_KEYDOWN:
        // Repeats are dropped, or holding Enter on a key's row would at once offer Enter itself as
        // the new key.
        if (!e.key.repeat) return Key(e.key.keysym.scancode);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Clicks are ignored while a row waits, so cursor_ keeps naming the key being bound.
        if (e.button.button == SDL_BUTTON_LEFT && !waiting_) {
          int row = (e.button.y - kTop) / kRowHeight;
          // The test of y itself is needed because division rounds toward zero: a click at y = 30
          // gives (30 - 40) / 20 = 0, which would pass for the first row.
          if (e.button.y >= kTop && row >= 0 && row < kRows) {
            cursor_ = row;
            return Activate();
          }
        }
        break;
      case SDL_JOYDEVICEADDED:
        // SDL also sends this event for pads already connected at start, so sticks_ is filled here
        // alone. Here `which` is a device index; in the removal event it is an instance ID.
        if (SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which)) sticks_.push_back(j);
        break;
      case SDL_JOYDEVICEREMOVED:
        for (auto it = sticks_.begin(); it != sticks_.end(); ++it)
          if (SDL_JoystickInstanceID(*it) == e.jdevice.which) {
            SDL_JoystickClose(*it);
            sticks_.erase(it);
            break;
          }
        break;
      case SDL_JOYBUTTONDOWN:
        PadInput(e.jbutton.which, 'b', e.jbutton.button);
        break;
      case SDL_JOYHATMOTION:
        // Only the four plain directions count; the centre and the diagonals name no single
        // direction to bind.
        if (e.jhat.value == SDL_HAT_UP || e.jhat.value == SDL_HAT_RIGHT || e.jhat.value == SDL_HAT_DOWN ||
            e.jhat.value == SDL_HAT_LEFT)
          PadInput(e.jhat.which, 'h', e.jhat.hat, e.jhat.value);
        break;
      case SDL_JOYAXISMOTION:
        // About three quarters of the full 32767, so a drifting or lightly touched stick binds
        // nothing.
        if (std::abs(e.jaxis.value) > 24000)
          PadInput(e.jaxis.which, e.jaxis.value < 0 ? '-' : '+', e.jaxis.axis);
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  std::optional<std::optional<ConfigureResult>> Key(SDL_Scancode sc) {
    // While waiting, cursor_ is one of the key rows: Activate sets waiting_ only there, and
    // nothing moves the cursor until it is cleared.
    if (waiting_) {
      if (sc == SDL_SCANCODE_ESCAPE) {
        waiting_ = false;
        status_.clear();
        return std::nullopt;
      }
      int vk = VirtualKeyForScancode(sc);
      // A refusal leaves waiting_ set, so the next press is another try.
      if (std::optional<std::string> refusal = RefuseKey(vk, cursor_, s_.keys)) {
        status_ = *refusal;
        warn_ = true;
        return std::nullopt;
      }
      s_.keys[static_cast<size_t>(cursor_)] = vk;
      waiting_ = false;
      status_ = std::string(kConfigureKeyLabels[cursor_]) + ": " + KeyName(vk);
      warn_ = false;
      return std::nullopt;
    }
    switch (sc) {
      case SDL_SCANCODE_UP:
        // Adding kRows first keeps the remainder from going negative: from row 0, (0 + 13 - 1) %
        // 13 = 12, the Cancel row.
        cursor_ = (cursor_ + kRows - 1) % kRows;
        break;
      case SDL_SCANCODE_DOWN:
      case SDL_SCANCODE_TAB:
        cursor_ = (cursor_ + 1) % kRows;
        break;
      case SDL_SCANCODE_RETURN:
      case SDL_SCANCODE_KP_ENTER:
      case SDL_SCANCODE_SPACE:
        return Activate();
      case SDL_SCANCODE_ESCAPE:
        return std::optional<ConfigureResult>();
      default:
        break;
    }
    return std::nullopt;
  }

  std::optional<std::optional<ConfigureResult>> Activate() {
    warn_ = false;
    if (cursor_ < kConfigureKeys) {
      waiting_ = true;
      status_ = std::string("Press the new key for \"") + kConfigureKeyLabels[cursor_] + "\"" +
                (kPadTargets[cursor_][0] ? " or a pad button" : "") + " (Escape: no change)";
    } else if (cursor_ == kSoundRow) {
      s_.sound = !s_.sound;
    } else if (cursor_ == kMusicRow) {
      s_.music = !s_.music;
    } else if (cursor_ == kSaveRow) {
      ConfigureResult r;
      r.settings = s_;
      for (const auto& [guid, m] : edited_) r.pads.push_back(m);
      return std::optional<ConfigureResult>(r);
    } else if (cursor_ == kDefaultsRow) {
      // Replaces the keys and switches only; pad bindings made so far stay.
      s_ = defaults_;
      status_ = "The default keys and switches (Save keeps them)";
    } else if (cursor_ == kCancelRow) {
      return std::optional<ConfigureResult>();
    }
    return std::nullopt;
  }

  // The mapping of a pad as it stands: ours when edited or in our file,
  // else SDL's own, else an empty one.
  PadMapping& MappingOf(SDL_Joystick* j) {
    // 32 hex digits and the terminating null.
    char text[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), text, sizeof text);
    std::string guid = MappingGuid(text);
    auto it = edited_.find(guid);
    if (it != edited_.end()) return it->second;
    PadMapping m;
    if (auto k = known_.find(guid); k != known_.end()) {
      m = k->second;
    } else if (char* sdl = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUID(j))) {
      if (auto parsed = PadMapping::Parse(sdl)) m = *parsed;
      SDL_free(sdl);
    }
    // SDL's own line may name the device's GUID with its name checksum,
    // which matches no device once written to a file: ours never does.
    bool named = !m.guid.empty();
    m.guid = guid;
    if (!named) {
      const char* name = SDL_JoystickName(j);
      m.name = name && *name ? name : "Gamepad";
      // A comma would end the name's field.
      std::replace(m.name.begin(), m.name.end(), ',', ' ');
    }
    // Returns the map's own entry, so a Bind through it lasts; std::map keeps such references
    // valid when other pads are added.
    return edited_[guid] = m;
  }

  // A joystick input in SDL's mapping notation: "b3", "h0.4", "-a1".
  void PadInput(SDL_JoystickID which, char kind, int index, int hatValue = 0) {
    char text[32];
    if (kind == 'h')
      std::snprintf(text, sizeof text, "h%d.%d", index, hatValue);
    else if (kind == 'b')
      std::snprintf(text, sizeof text, "b%d", index);
    else
      std::snprintf(text, sizeof text, "%ca%d", kind, index);
    const std::string source = text;
    // Pad input counts only while a key row with a pad target waits; it never moves the cursor or
    // activates a row.
    if (!waiting_ || cursor_ >= kConfigureKeys || !kPadTargets[cursor_][0]) return;
    SDL_Joystick* j = SDL_JoystickFromInstanceID(which);
    if (!j) return;
    // The binding goes to the pad that sent the input, while the rows show the first connected
    // pad.
    MappingOf(j).Bind(kPadTargets[cursor_], source);
    waiting_ = false;
    status_ = std::string(kConfigureKeyLabels[cursor_]) + ": pad " + source;
    warn_ = false;
  }

  std::string PadText(int key) {
    const char* target = kPadTargets[key];
    if (!*target) return "";
    std::string label = PadTargetLabel(target);
    if (sticks_.empty()) return label;
    std::string source = MappingOf(sticks_.front()).SourceOf(target);
    return label + " = " + (source.empty() ? "none" : source);
  }

  void Row(Surface& s, int row, const std::string& left, const std::string& mid, const std::string& right) {
    int y = kTop + row * kRowHeight;
    // The mask applies before the choice: 0x60D0FF & 0x506070 = 0x404070, a dark red bar that
    // marks the waiting row.
    if (row == cursor_) FillBox(s, 4, y, kWidth - 5, y + kRowHeight - 2, waiting_ ? kWarn & 0x506070 : kBar);
    text_.Print(s, 12, y + 2, 11, kText, left);
    text_.Print(s, 170, y + 2, 11, kText, mid);
    text_.Print(s, 290, y + 2, 11, kDim, right);
  }

  void Draw() {
    Surface s(kWidth, kHeight);
    FillBox(s, 0, 0, kWidth - 1, kHeight - 1, kBackground);
    text_.Print(s, 12, 8, 12, kText, "Leapvista: keys and gamepad");
    text_.Print(s, 170, kTop - 16, 10, kDim, "key");
    text_.Print(s, 290, kTop - 16, 10, kDim, sticks_.empty() ? "pad (none connected)" : "pad");
    for (int i = 0; i < kConfigureKeys; ++i)
      Row(s, i, kConfigureKeyLabels[i],
          waiting_ && cursor_ == i ? "..." : KeyName(s_.keys[static_cast<size_t>(i)]), PadText(i));
    Row(s, kSoundRow, "Sound effects", s_.sound ? "ON" : "OFF", "");
    Row(s, kMusicRow, "Music", s_.music ? "ON" : "OFF", "");
    Row(s, kSaveRow, "[ Save and close ]", "", "");
    Row(s, kDefaultsRow, "[ Defaults ]", "", "");
    Row(s, kCancelRow, "[ Cancel ]", "", "");
    int y = kTop + kRows * kRowHeight + 6;
    text_.Print(s, 12, y, 10, warn_ ? kWarn : kDim,
                status_.empty() ? "Up/Down choose, Enter changes, Escape cancels" : status_);

    void* pixels = nullptr;
    int pitch = 0;
    // A failed lock only loses this frame, as Run draws again on its next pass.
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    // Copied row by row because the texture's pitch may be wider than kWidth * 4 bytes.
    for (int row = 0; row < kHeight; ++row)
      s.ReadRow(0, row, kWidth, reinterpret_cast<Color*>(static_cast<uint8_t*>(pixels) + row * pitch));
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  KeySettings s_, defaults_;
  // Held by reference, so the renderer must outlive the window.
  TextRenderer& text_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<SDL_Joystick*> sticks_;
  // Both are keyed by GUID: known_ holds the lines handed in and is not changed after
  // construction, edited_ the working copies that Save returns.
  std::map<std::string, PadMapping> known_, edited_;
  int cursor_ = 0;
  bool waiting_ = false, warn_ = false;
  std::string status_;
};

}  // namespace

Result<std::optional<ConfigureResult>> RunConfigureWindow(const KeySettings& start, const KeySettings& defaults,
                                                          const std::string& pads, TextRenderer& text,
                                                          InstanceServer* launches) {
  if (Status display = OpenDisplay(); !display) return display.problem();
  // The outcome is not checked: without joysticks the keys and switches can still be set.
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  // Starts as a success without a result, the same value a cancel gives.
  Result<std::optional<ConfigureResult>> result = std::optional<ConfigureResult>();
  {
    // The inner block destroys the window, and so closes its joysticks, before the subsystem is
    // shut down below.
    ConfigureWindow w(start, defaults, pads, text);
    if (Status opened = w.Open(); opened)
      result = w.Run(launches);
    else
      result = opened.problem();
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  return result;
}

}  // namespace lv

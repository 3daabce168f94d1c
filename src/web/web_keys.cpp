// SPDX-License-Identifier: MIT
#include "web/web_keys.h"

#include <emscripten.h>

#include <cstdint>

#include "input/vk.h"

// The page's side is web/keys.js (Module.lvPage).
// clang-format off
EM_JS(int, lv_js_take_events, (int32_t* out, int capacity), {
  return Module.lvPage.takeEvents(HEAP32.subarray(out >> 2, (out >> 2) + capacity));
});
EM_JS(void, lv_js_keys, (const char* help, int fullscreenKey, int altEnter), {
  Module.lvPage.keys(UTF8ToString(help), fullscreenKey != 0, altEnter != 0);
});
EM_JS(void, lv_js_keys_panel, (const char* text), { Module.lvPage.keysPanel(UTF8ToString(text)); });
// clang-format on

namespace lv {

// The model gets the game's keys through this call instead of holding a copy. The lambda keeps
// `this`, so the object must stay at its address for as long as the model lives.
WebKeys::WebKeys(Game game) : game_(std::move(game)), model_([this] { return game_.keys(); }) {}

void WebKeys::TakeEvents() {
  constexpr int kRoom = 3 * 64;
  int32_t events[kRoom];
  for (;;) {
    int n = lv_js_take_events(events, kRoom);
    for (int i = 0; i + 2 < n; i += 3) Apply(events[i], events[i + 1], events[i + 2]);
    // A full buffer, 64 events of three numbers, may have left more in the queue, so the page is
    // asked again. Exactly 192 numbers therefore cost one more call, which ends the loop.
    if (n < kRoom) break;
  }
}

// The order matters: queued keys go in under the old focus, then the focus changes, and only then
// does the model close the message step. The help comes last, so it shows the keys as the step
// left them.
void WebKeys::AtMessages(bool focused) {
  TakeEvents();
  model_.SetFocused(focused);
  model_.EndMessages();
  TellKeys();
}

void WebKeys::Apply(int type, int a, int b) {
  switch (type) {
    case kKeyDown:
    case kKeyUp:
      model_.Key(a, type == kKeyDown);
      break;
    case kDrop:
      model_.Drop();
      break;
    case kSlotDown:
    case kSlotUp:
      model_.Slot(a, type == kSlotDown);
      break;
    case kPadButton:
      // `b` carries the control times two plus the pressed bit: 5 is control 2 pressed, 4 the same
      // control released. Numbers past the last control are dropped before the cast.
      if (b / 2 >= 0 && b / 2 <= static_cast<int>(PadControl::Y))
        model_.PadButton(a, static_cast<PadControl>(b / 2), (b & 1) != 0);
      break;
    case kPadX:
    case kPadY:
      model_.PadAxis(a, type == kPadX ? kPadAxisX : kPadAxisY, b);
      break;
    case kPadGone:
      model_.PadGone(a);
      break;
    case kPanelOpen:
      panelOpen_ = true;
      // Changes go into this copy; the game keeps its own keys until a save succeeds, and a cancel
      // leaves them as they were.
      draft_ = game_.keys();
      TellPanel("", false);
      break;
    case kPanelKey: {
      // `a` indexes the draft below, so its range is checked here first.
      if (!panelOpen_ || a < 0 || a >= kGameKeys || a == kSlotSpare) break;
      if (std::optional<std::string> why = RefuseKey(b, a, draft_, KeyTableName)) {
        TellPanel(*why, true);
        break;
      }
      draft_[static_cast<size_t>(a)] = b;
      TellPanel(std::string(kGameKeyLabels[a]) + ": " + KeyTableName(b), false);
      break;
    }
    case kPanelSave: {
      if (!panelOpen_) break;
      // The spare key is written back as it is now.
      GameKeySet keys = draft_;
      keys[kSlotSpare] = game_.keys()[kSlotSpare];
      if (std::optional<std::string> why = RefuseKeySet(keys, KeyTableName)) {
        TellPanel(*why, true);
        break;
      }
      // A refused set or a failed write leaves the panel open with its draft, so the player can
      // change it or save again.
      if (const Status saved = game_.save(keys); !saved) {
        TellPanel("system/config.dat: the keys were not saved: " + saved.problem().Line(), true);
        break;
      }
      panelOpen_ = false;
      TellPanel("", false, true);
      TellKeys();
      break;
    }
    case kPanelCancel:
      panelOpen_ = false;
      break;
    default:
      break;
  }
}

// One line per key: "LABEL<tab>NAME", the game's keys in the settings'
// order (the spare key, which no scene reads, left out), then the player's
// own.
void WebKeys::TellKeys() {
  GameKeySet keys = game_.keys();
  // `told_` starts zeroed, so `toldAny_` makes the first call send the help whatever the keys are.
  if (toldAny_ && keys == told_) return;
  told_ = keys;
  toldAny_ = true;
  std::string help;
  for (int i = 0; i < kGameKeys; ++i) {
    if (i == kSlotSpare) continue;
    help += kGameKeyLabels[i];
    help += '\t';
    help += KeyTableName(keys[static_cast<size_t>(i)]);
    help += '\n';
  }
  if (model_.EscapePauses()) help += "Pause, resume\tEscape\n";
  if (model_.FullscreenKeyActs()) help += "Full screen\tF11\n";
  if (model_.AltEnterActs()) help += "Full screen\tAlt+Return\n";
  lv_js_keys(help.c_str(), model_.FullscreenKeyActs() ? 1 : 0, model_.AltEnterActs() ? 1 : 0);
}

// "key<tab>SLOT<tab>LABEL<tab>NAME" per key the panel changes, then
// "status<tab>WARN<tab>TEXT", or "saved" once the keys are written.
void WebKeys::TellPanel(const std::string& status, bool warn, bool saved) {
  std::string text;
  // A save sends this one word alone; the key list and `status` are left out.
  if (saved) {
    text = "saved\n";
  } else {
    for (int i = 0; i < kGameKeys; ++i) {
      if (i == kSlotSpare) continue;
      text += "key\t" + std::to_string(i) + '\t' + kGameKeyLabels[i] + '\t' +
              KeyTableName(draft_[static_cast<size_t>(i)]) + '\n';
    }
    text += std::string("status\t") + (warn ? "1" : "0") + '\t' + status + '\n';
  }
  lv_js_keys_panel(text.c_str());
}

}  // namespace lv

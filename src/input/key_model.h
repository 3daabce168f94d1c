// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/key_rules.h"
#include "platform/key_listener.h"

namespace lv {

// The controls of a gamepad that stand for game keys: the pad and the left
// stick walk, A jumps, Start pauses, Y saves.
enum class PadControl { Left, Right, Up, Down, A, Start, Y };
inline constexpr int kPadAxisX = 0, kPadAxisY = 1;  // the left stick
inline constexpr int kPadDeadZone = 16000;          // of 32767

// The keys as the game's key-down query sees them, fed raw events by a
// back end: a key is down while it is held, or when it was pressed since
// the last query of its code; Escape stands for the pause key where it is
// none of the game keys; the pads' controls stand for the game keys.
class KeyModel {
 public:
  // The game's keys as they are now; read at each event and query, since
  // the game may change them at any pass.
  explicit KeyModel(std::function<GameKeySet()> keys) : keys_(std::move(keys)) {}

  // One virtual-key code of a physical key went down (not a repeat) or up:
  // held while any key that stands for it is, and pressed. A physical key
  // may stand for several codes (the left shift is Shift and LShift): one
  // call each.
  void Key(int vk, bool down);
  // For a back end whose keyboard keeps its own state: a press alone, and
  // whether the code is held now.
  void Press(int vk);
  void Hold(int vk, bool held);
  // An on-screen control for one of the game's keys (GameKeySlot).
  void Slot(int slot, bool down);
  // The focus left, or a dialog took the keys: what is held and what was
  // pressed is dropped.
  void Drop();
  // Whether our window has the focus, as the message step saw it: keys
  // count only then.
  void SetFocused(bool focused) { focused_ = focused; }
  void PadButton(int pad, PadControl c, bool down);
  void PadAxis(int pad, int axis, int value);
  void PadGone(int pad);

  // The query, by the key-down contract; it takes the key's press.
  bool KeyDown(int vk);

  // For a recorder: told of every query's reading, and by EndMessages of
  // what a message step took in. Null: none.
  void Listen(KeyListener* listener) { listener_ = listener; }
  // The back end's message step has fed its events and the focus.
  void EndMessages();

  bool Focused() const { return focused_; }
  bool IsGameKey(int vk) const;
  // The player's own keys act only when they are none of the game's.
  bool FullscreenKeyActs() const { return !IsGameKey(122); }         // F11
  bool AltEnterActs() const { return !IsGameKey(13) && !IsGameKey(18); }
  bool ScreenshotKeyActs() const { return !IsGameKey(123); }         // F12
  bool EscapePauses() const;

 private:
  struct Pad {
    int id = 0;
    std::array<bool, 7> buttons{};
    int x = 0, y = 0;
    bool Down(PadControl c) const;
  };
  Pad& PadOf(int id);
  void PadChange(int pad, const std::function<void(Pad&)>& change);
  bool PadHolds(int vk) const;
  bool EscapeIsPause(int vk, const GameKeySet& k) const;
  KeyRead Look(int vk, const GameKeySet& k) const;

  std::function<GameKeySet()> keys_;
  std::array<uint8_t, 256> held_{};  // physical keys holding each code
  std::array<bool, 256> pressed_{};  // pressed since the last query
  std::array<bool, 256> padPressed_{};
  std::array<int, kGameKeys> slotHeld_{};  // the code each on-screen control holds, 0: none
  std::vector<Pad> pads_;
  bool focused_ = false;
  bool dropped_ = false;  // since the last EndMessages
  KeyListener* listener_ = nullptr;
};

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "input/key_model.h"

#include <algorithm>
#include <set>

#include "input/vk.h"

namespace lv {

namespace {

// Turns key, pad and on-screen events into the readings the game's queries get. Events feed two
// kinds of state: what is held now, and what was pressed since the last query. Look weighs both
// without changing them; KeyDown then takes the press, while EndMessages reports the game keys
// still latched. A back end feeds its events and the focus first and calls EndMessages last.
bool InRange(int vk) { return vk > 0 && vk < 256; }

int SlotOf(PadControl c) {
  switch (c) {
    case PadControl::Left: return kSlotLeft;
    case PadControl::Right: return kSlotRight;
    case PadControl::Up: return kSlotUp;
    case PadControl::Down: return kSlotDown;
    case PadControl::A: return kSlotJump;
    case PadControl::Start: return kSlotPause;
    case PadControl::Y: return kSlotSave;
  }
  return kSlotSpare;
}

// The control's number is its index in Pad::buttons, so a control added here needs room there and
// a case in SlotOf.
constexpr PadControl kControls[] = {PadControl::Left, PadControl::Right, PadControl::Up, PadControl::Down,
                                    PadControl::A,    PadControl::Start, PadControl::Y};

}  // namespace

bool KeyModel::Pad::Down(PadControl c) const {
  bool b = buttons[static_cast<size_t>(c)];
  switch (c) {
    // The zone's edge still counts as rest: x = -16000 is not Left, -16001 is.
    case PadControl::Left: return b || x < -kPadDeadZone;
    case PadControl::Right: return b || x > kPadDeadZone;
    case PadControl::Up: return b || y < -kPadDeadZone;
    case PadControl::Down: return b || y > kPadDeadZone;
    default: return b;
  }
}

bool KeyModel::IsGameKey(int vk) const {
  GameKeySet k = keys_();
  return std::find(k.begin(), k.end(), vk) != k.end();
}

bool KeyModel::EscapePauses() const { return !IsGameKey(vk::Escape); }

void KeyModel::Key(int vk, bool down) {
  if (!InRange(vk)) return;
  uint8_t& h = held_[static_cast<size_t>(vk)];
  if (down) {
    // A count, as two keys can share a code: with both shifts down Shift stands at 2, and letting
    // one go leaves it held. The bounds keep the byte from wrapping.
    if (h < 255) ++h;
    pressed_[static_cast<size_t>(vk)] = true;
  } else if (h > 0) {
    --h;
  }
}

void KeyModel::Press(int vk) {
  if (InRange(vk)) pressed_[static_cast<size_t>(vk)] = true;
}

void KeyModel::Hold(int vk, bool held) {
  // Sets the count outright, so using it with Key on the same code loses track of the keys Key
  // counted.
  if (InRange(vk)) held_[static_cast<size_t>(vk)] = held ? 1 : 0;
}

void KeyModel::Slot(int slot, bool down) {
  if (slot < 0 || slot >= kGameKeys) return;
  int& holding = slotHeld_[static_cast<size_t>(slot)];
  // Let go of the code pressed, even if the keys changed in between.
  if (holding) Key(holding, false);
  // The old hold is gone by now, so a repeated down still counts the key once.
  holding = 0;
  if (!down) return;
  int vk = keys_()[static_cast<size_t>(slot)];
  if (!InRange(vk)) return;
  holding = vk;
  Key(vk, true);
}

void KeyModel::Drop() {
  dropped_ = true;
  held_.fill(0);
  pressed_.fill(false);
  padPressed_.fill(false);
  // Forgotten as well, or a later release of the control would lower a count that some new press
  // had made.
  slotHeld_.fill(0);
}

KeyModel::Pad& KeyModel::PadOf(int id) {
  for (Pad& p : pads_)
    if (p.id == id) return p;
  // Growing the vector may move the pads, so a reference from an earlier call must not be kept.
  pads_.push_back(Pad{});
  pads_.back().id = id;
  return pads_.back();
}

// A control that goes down presses the key it stands for.
void KeyModel::PadChange(int pad, const std::function<void(Pad&)>& change) {
  Pad& p = PadOf(pad);
  // Compared with the state before, so only a change presses: x going from 15000 to 17000 presses
  // Right, from 17000 to 20000 does not.
  Pad before = p;
  change(p);
  GameKeySet k = keys_();
  for (PadControl c : kControls)
    if (p.Down(c) && !before.Down(c)) {
      int vk = k[static_cast<size_t>(SlotOf(c))];
      if (InRange(vk)) padPressed_[static_cast<size_t>(vk)] = true;
    }
}

void KeyModel::PadButton(int pad, PadControl c, bool down) {
  PadChange(pad, [&](Pad& p) { p.buttons[static_cast<size_t>(c)] = down; });
}

void KeyModel::PadAxis(int pad, int axis, int value) {
  PadChange(pad, [&](Pad& p) { (axis == kPadAxisX ? p.x : p.y) = value; });
}

void KeyModel::PadGone(int pad) {
  pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [pad](const Pad& p) { return p.id == pad; }), pads_.end());
}

bool KeyModel::PadHolds(int vk) const {
  GameKeySet k = keys_();
  for (const Pad& p : pads_)
    for (PadControl c : kControls)
      if (k[static_cast<size_t>(SlotOf(c))] == vk && p.Down(c)) return true;
  return false;
}

// Escape pauses and resumes where it is none of the game keys, as the pad's
// Start button does: the query for the pause key sees it.
bool KeyModel::EscapeIsPause(int vk, const GameKeySet& k) const {
  return vk == k[kSlotPause] && vk != vk::Escape && std::find(k.begin(), k.end(), vk::Escape) == k.end();
}

// What a query of the code would read now, taking nothing.
KeyRead KeyModel::Look(int vk, const GameKeySet& k) const {
  auto i = static_cast<size_t>(vk);
  bool escape = EscapeIsPause(vk, k);
  // Keys typed into other programs are none of our business.
  if (!focused_) return KeyRead::Up;
  if (held_[i] || (escape && held_[vk::Escape]) || PadHolds(vk)) return KeyRead::Held;
  bool latched = pressed_[i] || padPressed_[i] || (escape && pressed_[vk::Escape]);
  return latched ? KeyRead::Latched : KeyRead::Up;
}

bool KeyModel::KeyDown(int vk) {
  if (vk < 0 || vk > 255) return false;
  auto i = static_cast<size_t>(vk);
  GameKeySet k = keys_();
  KeyRead how = Look(vk, k);
  // Cleared after Look has read it, and even without the focus, so a press is not left over for
  // later.
  pressed_[i] = false;
  padPressed_[i] = false;
  // Escape's press was read as the pause key's; left set, it would read as down again at the next
  // query.
  if (EscapeIsPause(vk, k)) pressed_[vk::Escape] = false;
  if (listener_) listener_->Read(vk, how);
  return how != KeyRead::Up;
}

void KeyModel::EndMessages() {
  bool dropped = dropped_;
  // Cleared even with no listener, so one attached later is not told of an old drop.
  dropped_ = false;
  if (!listener_) return;
  KeyIntake in;
  in.focused = focused_;
  in.dropped = dropped;
  GameKeySet k = keys_();
  // The set reports a code once even if two game keys share it.
  std::set<int> codes(k.begin(), k.end());
  for (int vk : codes)
    if (InRange(vk) && Look(vk, k) == KeyRead::Latched) in.latched.push_back(vk);
  listener_->TookIn(in);
}

}  // namespace lv

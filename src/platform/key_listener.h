// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

namespace lv {

// How one key-down query read its key.
enum class KeyRead {
  Up,
  Held,     // held at the moment of the query
  Latched,  // not held, but pressed since the previous query of its code
};

// What a keyboard took in during one pass's message step, told once at its
// end.
struct KeyIntake {
  bool focused = false;  // our window has the keys, as the game will see it
  bool dropped = false;  // the focus left during the step: every latch is gone
  // The codes the game may ask for whose latch is set while the key is not
  // held (a press and its release both taken in, or a release whose press
  // no query has read yet), in increasing order.
  std::vector<int> latched;
};

// Told by a keyboard (Keyboard::Listen) what it took in and what each query
// read: all a recorder needs to write a session that replays exactly, since
// the answers alone cannot tell a tap read once from a key held for a pass.
class KeyListener {
 public:
  virtual ~KeyListener() = default;
  virtual void TookIn(const KeyIntake& intake) = 0;
  virtual void Read(int vk, KeyRead how) = 0;
};

}  // namespace lv

// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>

#include "base/result.h"
#include "input/key_model.h"

namespace lv {

// The page's keys for the one key model: the page queues raw events (keys
// by virtual-key code, the focus dropped, the touch controls by game key,
// the pads' buttons and sticks, the keys panel's requests) and the program
// takes them at its message step and at each key query, never called from
// the page while it waits. What they mean is decided here and in the model.
class WebKeys {
 public:
  struct Game {
    std::function<GameKeySet()> keys;
    // Gives the game these keys and writes them to its settings file: the
    // write's Status.
    std::function<Status(const GameKeySet&)> save;
  };
  explicit WebKeys(Game game);

  // Takes the page's queued events.
  void TakeEvents();
  // The message step: the events, then the focus as the page saw it.
  void AtMessages(bool focused);
  bool KeyDown(int vk) { return model_.KeyDown(vk); }
  // A recorder hears what each message step took in and each query read.
  void Listen(KeyListener* listener) { model_.Listen(listener); }

  // The event codes of web/keys.js, three numbers each.
  enum Event {
    kKeyDown = 1, kKeyUp, kDrop, kSlotDown, kSlotUp, kPadButton, kPadX, kPadY, kPadGone,
    kPanelOpen, kPanelKey, kPanelSave, kPanelCancel,
  };
  void Apply(int type, int a, int b);

 private:
  void TellKeys();  // the help and the player's own keys, when they change
  void TellPanel(const std::string& status, bool warn, bool saved = false);

  Game game_;
  KeyModel model_;
  GameKeySet told_{};
  bool toldAny_ = false;
  bool panelOpen_ = false;
  GameKeySet draft_{};
};

}  // namespace lv

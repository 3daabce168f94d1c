// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <optional>
#include <string>

namespace lv {

// The game's eight keys in the settings file's order, by virtual-key code.
inline constexpr int kGameKeys = 8;
enum GameKeySlot { kSlotJump, kSlotSpare, kSlotLeft, kSlotRight, kSlotDown, kSlotUp, kSlotPause, kSlotSave };
using GameKeySet = std::array<int, kGameKeys>;

// The keys of a settings file written with the defaults.
inline constexpr GameKeySet kDefaultGameKeys = {32, 88, 37, 39, 40, 38, 81, 82};

// What each key does, as the keys window and the page's panel name it.
extern const char* const kGameKeyLabels[kGameKeys];

// A key's name for the player ("Space", "Z", "Left").
using KeyNamer = std::string (*)(int vk);

// Why a key cannot be given to the key `forKey` (another key has it, F11,
// F12 and Escape are the player's own, a key with no Windows code), or
// nothing when it can.
std::optional<std::string> RefuseKey(int vk, int forKey, const GameKeySet& keys, KeyNamer name);

// The first refusal among a whole set of keys, each checked against the
// others, or nothing.
std::optional<std::string> RefuseKeySet(const GameKeySet& keys, KeyNamer name);

// Key names where no keyboard library names them (the page): the names the
// desktop's keyboard library gives the same keys, "code N" for the rest.
std::string KeyTableName(int vk);

}  // namespace lv

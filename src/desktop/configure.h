// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "desktop/instance_socket.h"
#include "input/key_rules.h"
#include "platform/platform.h"

namespace lv {

// The keys window of `leapvista --configure`: the eight game keys, the two
// sound switches and the gamepad buttons, outside the game's scenes.

// The eight keys in the settings file's order (input/key_rules.h).
inline constexpr int kConfigureKeys = kGameKeys;
inline constexpr const char* const* kConfigureKeyLabels = kGameKeyLabels;

struct KeySettings {
  std::array<int, kConfigureKeys> keys{};  // virtual-key codes
  bool sound = true, music = true;
};

// The pad button each key stands for (SDL game controller names: "a",
// "start", "dpleft", ...), empty for the spare key, which no pad has.
extern const char* const kPadTargets[kConfigureKeys];

// One SDL game controller mapping line, split: GUID, name and the
// "target:source" pairs in their order.
struct PadMapping {
  std::string guid, name;
  std::vector<std::pair<std::string, std::string>> pairs;

  static std::optional<PadMapping> Parse(const std::string& line);
  std::string Line() const;
  // Binds `target` to the joystick input `source` ("b3", "h0.4", "-a1"); an
  // input bound to another target before is taken from it.
  void Bind(const std::string& target, const std::string& source);
  std::string SourceOf(const std::string& target) const;
};

// The GUID a mapping line names for a device's GUID: without the name
// checksum (bytes 2 and 3), as in SDL's own database; a line that carries
// one matches no device.
std::string MappingGuid(const std::string& deviceGuid);

// The lines of our mapping file, one per pad (by GUID), with one replaced
// or added.
std::string MergeMappingFile(const std::string& file, const PadMapping& m);

// The shared key rules (input/key_rules.h) with the desktop's key names.
std::optional<std::string> RefuseKey(int vk, int forKey, const std::array<int, kConfigureKeys>& keys);

// A key's name as SDL's keyboard shows it ("Space", "Z", "Left").
std::string KeyName(int vk);

struct ConfigureResult {
  KeySettings settings;
  std::vector<PadMapping> pads;  // pads whose mapping was changed
};

// Runs the window until Save (the result), Cancel or its close (nullopt).
// `pads` holds the mapping lines known so far. Second launches reach it
// through `launches` (none: null): each raises the window and is refused
// with kKeysWindowOpen. Fails when the window cannot open.
Result<std::optional<ConfigureResult>> RunConfigureWindow(const KeySettings& start, const KeySettings& defaults,
                                                          const std::string& pads, TextRenderer& text,
                                                          InstanceServer* launches = nullptr);

}  // namespace lv

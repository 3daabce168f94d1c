// SPDX-License-Identifier: MIT
// The keys window's pieces: refused keys, key names, and gamepad mapping
// lines that SDL takes and that move the buttons the game reads.
#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/configure.h"
#include "desktop/desktop.h"
#include "platform/null_platform.h"
#include "support/sdl_events.h"

using namespace lv;
using lvtest::Push;
using lvtest::PushKey;

namespace {
const std::array<int, kConfigureKeys> kDefaults = {32, 88, 37, 39, 40, 38, 81, 82};
}

TEST(ConfigureKeys, RefusesTheWindowsKeysTakenKeysAndKeysWithoutACode) {
  struct Case {
    int vk, forKey;
    std::string refusal;
  } cases[] = {
      {90, 0, ""},                                      // Z for jump
      {32, 0, ""},                                      // its own key again
      {37, 0, "Left is already the key for \"Left\""},  // another key's
      {88, 6, "X is already the key for \"Spare (unused)\""},
      {122, 0, "F11 is kept for fullscreen"},
      {123, 7, "F12 is kept for screenshots"},
      {27, 2, "Escape is kept for leaving this window"},
      {0, 0, "that key has no Windows key code, so the game cannot ask for it"},
  };
  for (const auto& c : cases) EXPECT_EQ(RefuseKey(c.vk, c.forKey, kDefaults).value_or(""), c.refusal) << c.vk;
}

TEST(ConfigureKeys, NamesAsTheKeyboardShowsThem) {
  EXPECT_EQ(KeyName(32), "Space");
  EXPECT_EQ(KeyName(90), "Z");
  EXPECT_EQ(KeyName(37), "Left");
  EXPECT_EQ(KeyName(16), "Shift");
  EXPECT_EQ(KeyName(7), "code 7");
}

TEST(PadMappingLines, ParseBindAndMerge) {
  auto m = PadMapping::Parse("03000000aabb00001234000000000000,Old Pad,a:b0,b:b1,start:b7,platform:Linux,");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "Old Pad");
  m->Bind("a", "b1");  // b1 leaves "b"
  m->Bind("dpleft", "h0.8");
  EXPECT_EQ(m->Line(), "03000000aabb00001234000000000000,Old Pad,a:b1,start:b7,platform:Linux,dpleft:h0.8,");
  EXPECT_EQ(m->SourceOf("start"), "b7");
  EXPECT_FALSE(PadMapping::Parse("not a guid,x,a:b0"));
  EXPECT_FALSE(PadMapping::Parse("03000000aabb00001234000000000000,x,a"));

  std::string file =
      "# ours\r\n03000000aabb00001234000000000000,Old Pad,a:b0,\n"
      "03000000ccdd00001234000000000000,Other,a:b3,\n";
  // Every other line keeps its bytes, line ends and blank lines included.
  std::string merged = MergeMappingFile(file + "\r\n", *m);
  EXPECT_EQ(merged, "# ours\r\n" + m->Line() + "\n03000000ccdd00001234000000000000,Other,a:b3,\n\r\n");
  PadMapping fresh{"03000000eeee00001234000000000000", "New", {{"a", "b2"}}};
  EXPECT_EQ(MergeMappingFile(merged, fresh),
            merged + "03000000eeee00001234000000000000,New,a:b2,platform:Linux,\n");
  EXPECT_EQ(MergeMappingFile("# no line end", fresh), "# no line end\n" + fresh.Line() + "\n");
}

TEST(PadMappingLines, OurLineMovesTheButtonsTheGameReads) {
  // A virtual joystick SDL knows nothing of: with our line it becomes a
  // game controller whose A is its third button and whose Start its first.
  Platform platform;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 4, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  PadMapping m{MappingGuid(guid), "Test pad", {}};
  m.Bind("a", "b2");
  m.Bind("start", "b0");
  m.Bind("dpleft", "h0.8");
  DesktopOptions options;
  options.padMappings = MergeMappingFile("", m);
  ASSERT_EQ(InstallDesktop(platform, options).ErrorText(), "");
  ASSERT_TRUE(SDL_IsGameController(index)) << options.padMappings;
  SDL_GameController* c = SDL_GameControllerOpen(index);
  ASSERT_NE(c, nullptr) << SDL_GetError();
  SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
  SDL_JoystickSetVirtualButton(j, 2, 1);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFT);
  SDL_GameControllerUpdate();
  EXPECT_EQ(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A), 1);
  EXPECT_EQ(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START), 0);
  EXPECT_EQ(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT), 1);
  SDL_JoystickSetVirtualButton(j, 2, 0);
  SDL_JoystickSetVirtualButton(j, 0, 1);
  SDL_GameControllerUpdate();
  EXPECT_EQ(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A), 0);
  EXPECT_EQ(SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START), 1);
  SDL_GameControllerClose(c);
  SDL_JoystickDetachVirtual(index);
  platform.window.reset();
  // All InstallDesktop started, so that no later test finds SDL half open.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// A pad SDL knows nothing of, and one SDL already has a line for (as in
// SDL's own database, without the name checksum): either way the saved
// line names the GUID SDL matches, and SDL, given it, picks it for the pad.
// Each case has a pad of its own name: SDL's mappings outlive a test.
TEST(ConfigureWindow, APadButtonPressedForAKeyBecomesALineSdlMatches) {
  struct Case {
    const char* name;
    bool known;
  } cases[] = {{"Leapvista Test Pad One", false}, {"Leapvista Test Pad Two", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.nbuttons = 6;
    desc.nhats = 1;
    desc.name = c.name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    ASSERT_NE(std::string(guid), MappingGuid(guid)) << "the device's GUID carries a name checksum";
    if (c.known) {
      std::string line = MappingGuid(guid) + "," + c.name + ",a:b0,b:b1,start:b5,platform:Linux,";
      ASSERT_GE(SDL_GameControllerAddMapping(line.c_str()), 0) << SDL_GetError();
    }
    SDL_PumpEvents();
    PushKey(SDL_SCANCODE_RETURN);
    SDL_Event b{};
    b.type = SDL_JOYBUTTONDOWN;
    b.jbutton.which = id;
    b.jbutton.button = 3;
    Push(b);
    for (int i = 0; i < 6; ++i) PushKey(SDL_SCANCODE_DOWN);
    PushKey(SDL_SCANCODE_RETURN);
    SDL_Event h{};
    h.type = SDL_JOYHATMOTION;
    h.jhat.which = id;
    h.jhat.value = SDL_HAT_DOWN;
    Push(h);
    for (int i = 0; i < 4; ++i) PushKey(SDL_SCANCODE_UP);  // "Left"
    PushKey(SDL_SCANCODE_RETURN);
    PushKey(SDL_SCANCODE_F11);                               // refused: still waiting
    PushKey(SDL_SCANCODE_ESCAPE);                            // keeps Left
    for (int i = 0; i < 8; ++i) PushKey(SDL_SCANCODE_DOWN);  // "Save and close"
    PushKey(SDL_SCANCODE_RETURN);

    KeySettings start{{32, 88, 37, 39, 40, 38, 81, 82}, true, false};
    NullText text;
    auto ran = RunConfigureWindow(start, start, "", text);
    ASSERT_TRUE(ran) << ran.ErrorText();
    const std::optional<ConfigureResult>& result = ran.value();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->settings.keys, start.keys);  // pad inputs change no key
    EXPECT_FALSE(result->settings.music);
    ASSERT_EQ(result->pads.size(), 1u);
    const PadMapping& m = result->pads[0];
    EXPECT_EQ(m.guid, MappingGuid(guid));
    EXPECT_EQ(m.SourceOf("a"), "b3");
    EXPECT_EQ(m.SourceOf("start"), "h0.4");
    if (c.known) {
      EXPECT_EQ(m.SourceOf("b"), "b1") << "SDL's other buttons stay";
    }

    // SDL's own matching: the saved line, as the player adds it from the
    // file, is the one SDL uses for this pad.
    ASSERT_GE(SDL_GameControllerAddMapping(m.Line().c_str()), 0) << SDL_GetError();
    char* used = SDL_GameControllerMappingForDeviceIndex(index);
    ASSERT_NE(used, nullptr) << "SDL matches no line to the pad";
    auto parsed = PadMapping::Parse(used);
    SDL_free(used);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SourceOf("a"), "b3");
    EXPECT_EQ(parsed->SourceOf("start"), "h0.4");
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }
}

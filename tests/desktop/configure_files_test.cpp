// SPDX-License-Identifier: MIT
// --configure and the files a player edits: a pasted mapping file of
// hundreds of KB keeps every line when a pad's buttons are saved; one past
// the bound is said and never written back. SDL's dummy video, a virtual
// pad and events queued in advance stand in for the player.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/configure.h"
#include "desktop/configure.h"
#include "base/report.h"
#include "support/sdl_events.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// Lines in the form of SDL's community file, each for a pad of its own.
std::string CommunityLines(size_t bytes) {
  std::string out = "# Game Controller DB for SDL, pasted whole\r\n\r\n";
  for (int i = 0; out.size() < bytes; ++i) {
    char guid[40];
    std::snprintf(guid, sizeof guid, "03000000%08x000000000000%04x", i, i & 0xFFFF);
    out += std::string(guid) +
           ",Pad number " + std::to_string(i) +
           ",a:b0,b:b1,back:b6,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b9,"
           "lefttrigger:a2,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b10,righttrigger:a5,rightx:a3,"
           "righty:a4,start:b7,x:b2,y:b3,platform:Linux,\r\n";
  }
  return out;
}

struct Configured {
  int status = -1;
  std::string err;
  std::string guid;  // the pad's line GUID
};

// --configure on `home` with a virtual pad: its fourth button for Jump,
// then "Save and close".
Configured ConfigureWithAPad(const fs::path& home, const char* padName) {
  Configured out;
  EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.nbuttons = 6;
  desc.name = padName;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  EXPECT_GE(index, 0) << SDL_GetError();
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  out.guid = lv::MappingGuid(guid);
  SDL_PumpEvents();
  PushKey(SDL_SCANCODE_RETURN);
  SDL_Event b{};
  b.type = SDL_JOYBUTTONDOWN;
  b.jbutton.which = SDL_JoystickGetDeviceInstanceID(index);
  b.jbutton.button = 3;
  Push(b);
  for (int i = 0; i < 10; ++i) PushKey(SDL_SCANCODE_DOWN);  // "Save and close"
  PushKey(SDL_SCANCODE_RETURN);
  auto old = lv::SetReportSink([&](const std::string& line) { out.err += line; });
  out.status = lv::RunConfigure(home);
  lv::SetReportSink(old);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return out;
}

}  // namespace

TEST(ConfigureFiles, A200KbMappingFileKeepsEveryLine) {
  TempDir home;
  WriteDefaultSettings(home.path);
  std::string pasted = CommunityLines(200 << 10);
  WriteText(home / "system/gamepads.txt", pasted);
  Configured c = ConfigureWithAPad(home.path, "Leapvista Configure Pad");
  ASSERT_EQ(c.status, 0) << c.err;
  std::string now = ReadText(home / "system/gamepads.txt");
  ASSERT_EQ(now.substr(0, pasted.size()), pasted) << "every line of the pasted file, byte for byte";
  std::string added = now.substr(pasted.size());
  EXPECT_EQ(added.rfind(c.guid + ",Leapvista Configure Pad,", 0), 0u) << added;
  EXPECT_NE(added.find(",a:b3,"), std::string::npos) << added;
}

TEST(ConfigureFiles, AMappingFilePastTheBoundIsSaidAndNeverWrittenBack) {
  TempDir home;
  WriteDefaultSettings(home.path);
  fs::path pads = home / "system/gamepads.txt";
  WriteText(pads, CommunityLines(4096));
  ASSERT_EQ(::truncate(pads.c_str(), static_cast<off_t>(lv::kPadMappingsLimit) + 4096), 0);
  struct stat before {};
  ASSERT_EQ(stat(pads.c_str(), &before), 0);
  Configured c = ConfigureWithAPad(home.path, "Leapvista Bound Pad");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find(pads.string() + " is larger than 16 MB: only the mappings within its first 16 MB are used, "
                                       "and --configure leaves the file as it is"),
            std::string::npos)
      << c.err;
  EXPECT_NE(c.err.find(pads.string() + ": the gamepad buttons were not saved: the file could not be read whole"),
            std::string::npos)
      << c.err;
  struct stat after {};
  ASSERT_EQ(stat(pads.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(ReadText(home / "system/config.dat"), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n")
      << "the keys are still saved";
}

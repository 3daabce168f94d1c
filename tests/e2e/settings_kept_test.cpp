// SPDX-License-Identifier: MIT
// The player's settings file is never written over with settings the
// player did not choose: one that is there but cannot be read is left as it
// is (and the player is told once), and one kept behind a link stays behind
// it, the link's target getting the settings.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

const std::string kDefaults = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n";

}  // namespace

TEST(SettingsKept, AFileThatCannotBeReadIsNotWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::function<bool(const fs::path& file)> intact;
    std::string reason;
  };
  std::vector<Case> cases = {
      // A folder stands where the file should: root reads it no better.
      {"Folder",
       [](const fs::path& f) {
         fs::create_directories(f);
         WriteText(f / "inside", "kept");
       },
       [](const fs::path& f) { return fs::is_directory(f) && ReadText(f / "inside") == "kept"; },
       "is a folder, not a file"},
      // Opened, then every read fails: a read error anyone can make.
      {"ReadError", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); },
       [](const fs::path& f) { return fs::is_symlink(f) && fs::read_symlink(f) == "/proc/self/mem"; },
       "Input/output error"},
      {"Fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       [](const fs::path& f) { return fs::is_fifo(f); }, "not a regular file"},
  };
  // Root reads a file whatever its permissions: this one needs a user.
  if (::geteuid() != 0)
    cases.push_back({"NoPermission",
                     [](const fs::path& f) {
                       WriteText(f, "#FALSE#,#FALSE#,90,88,65,68,83,87,80,79\r\n");
                       fs::permissions(f, fs::perms::none);
                     },
                     [](const fs::path& f) {
                       fs::permissions(f, fs::perms::owner_read);
                       return ReadText(f) == "#FALSE#,#FALSE#,90,88,65,68,83,87,80,79\r\n";
                     },
                     "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const fs::path file = home / "system" / "config.dat";
    fs::create_directories(file.parent_path());
    c.make(file);
    SessionResult r = RunHeadless(home.path, {"--frames", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "leapvista: " + file.string() + ": " + c.reason +
                         "; the settings keep their defaults, and are not saved over it when the player closes\n");
    EXPECT_TRUE(c.intact(file));
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      EXPECT_EQ(e.path().filename().string().rfind(".tmp-", 0), std::string::npos) << e.path();
  }
}

// A settings file behind a link: the close writes the target, the link
// stays; a refused field goes back as its default; a link that leads
// nowhere the player can write is said once and left as it is.
TEST(SettingsKept, ALinkStaysALinkAndItsTargetGetsTheSettings) {
  struct Case {
    const char* name;
    std::string link;    // where config.dat leads, from the home folder's system/
    std::string before;  // the target's text, when there is one
    std::string after;   // the target's text after the close; empty: not written
    std::string err;     // {target} is the link's end
  } cases[] = {
      {"Relative", "../synced/keys.dat", "#FALSE#,#FALSE#,90,88,65,68,83,87,80,79\r\n",
       "#FALSE#,#FALSE#,90,88,65,68,83,87,80,79\r\n", ""},
      {"RefusedFieldBackAsItsDefault", "../synced/keys.dat", "#FALSE#,#FALSE#,999,88,65,68,83,87,80,79\r\n",
       "#FALSE#,#FALSE#,32,88,65,68,83,87,80,79\r\n",
       "leapvista: {link}:1: jump key: \"999\" is not a key code from 0 to 255: the default 32 is used\n"},
      {"DanglingIntoAFolder", "../synced/new.dat", "", kDefaults, ""},
      {"DanglingIntoNoFolder", "../none/new.dat", "", "",
       "leapvista: the settings cannot be written: {link}: its link's target {target} cannot be written: No such "
       "file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    fs::create_directories(home / "system");
    fs::create_directories(home / "synced");
    const fs::path link = home / "system" / "config.dat";
    const fs::path target = home / "system" / c.link;
    if (!c.before.empty()) WriteText(target, c.before);
    fs::create_symlink(c.link, link);
    SessionResult r = RunHeadless(home.path, {"--frames", "3"});
    EXPECT_EQ(r.status, 0);
    std::string err = c.err;
    for (size_t at; (at = err.find("{link}")) != std::string::npos;) err.replace(at, 6, link.string());
    for (size_t at; (at = err.find("{target}")) != std::string::npos;) err.replace(at, 8, target.string());
    EXPECT_EQ(r.err, err);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.link);
    if (c.after.empty())
      EXPECT_FALSE(fs::exists(target));
    else
      EXPECT_EQ(ReadText(target), c.after);
  }
}

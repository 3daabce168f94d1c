// SPDX-License-Identifier: MIT
// Files that strangers write or name: links into /proc, FIFOs, devices,
// gigabyte files, bytes the code page does not define, a quote in the
// game's folder, links planted where the player writes. The player says
// what is wrong in one line and runs on, quickly and in little memory, and
// never writes outside its folder.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/files.h"
#include "base/report.h"
#include "desktop/audio.h"
#include "media/music/mci.h"
#include "media/music/silent_audio.h"
#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

fs::path Hostile(const std::string& name) { return DataDir() / "hostile" / name; }

// The player as a process of its own, so that its time and memory are its
// own. A run that does not end within 20 s is killed and counts as a hang.
struct Measured {
  int status = -1;
  bool hung = false;
  std::string out, err;
  double cpuSeconds = 0;
  double peakMb = 0;
};

Measured RunMeasured(const std::vector<std::string>& args, const fs::path& scratch, int stdinFd = -1) {
  const fs::path errPath = scratch / "stderr.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = stdinFd >= 0 ? stdinFd : ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    int out = ::open((scratch / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    std::vector<const char*> argv = {PlayerExe()};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(PlayerExe(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  Measured m;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      m.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  m.err = ReadText(errPath);
  m.out = ReadText(scratch / "stdout.txt");
  return m;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// What every hostile input must give: an end of its own, soon, in little
// memory, and at most one line on stderr.
void ExpectSound(const Measured& m, size_t lines) {
  EXPECT_FALSE(m.hung);
  EXPECT_LT(m.cpuSeconds, 1.0);
  EXPECT_LT(m.peakMb, 300.0);
  EXPECT_EQ(LineCount(m.err), lines) << m.err;
}

// A folder with a game (or the given game file's copy) and its sheet.
struct GameDir {
  TempDir home, games, scratch;
  fs::path game;
  GameDir() { WriteDefaultSettings(home.path); }
  fs::path Write(const GameSpec& spec) { return game = WriteGame(games.path, spec); }
  fs::path Copy(const std::string& dataName) {
    GameSpec spec;
    spec.rows = {Cells({1})};
    WriteGame(games.path, spec);  // the sheet
    fs::copy_file(Hostile(dataName), games / dataName, fs::copy_options::overwrite_existing);
    return game = games / dataName;
  }
  Measured Run(const std::vector<std::string>& extra = {}, const std::string& script = "") {
    std::vector<std::string> args = {"--headless", "--home", home.path.string(), "--frames", "3",
                                     "--trace", (scratch / "trace.jsonl").string()};
    if (!script.empty()) {
      WriteText(scratch / "input.txt", script);
      args.push_back("--input");
      args.push_back((scratch / "input.txt").string());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    if (!game.empty()) args.push_back(game.string());
    return RunMeasured(args, scratch.path);
  }
  std::vector<Json> Trace() {
    std::vector<Json> out;
    std::string text = ReadText(scratch / "trace.jsonl");
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(Json::Parse(text.substr(at, end - at)));
      at = end + 1;
    }
    return out;
  }
  long long Loaded() {
    auto t = Trace();
    return t.empty() ? -1 : t[0]["loaded"].Int();
  }
};

void MakeFifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }

// A file of `bytes` followed by zeros up to `size`, without writing them.
void WriteSparse(const fs::path& p, const std::string& bytes, off_t size) {
  WriteText(p, bytes);
  ASSERT_EQ(::truncate(p.c_str(), size), 0);
}


// 2 MB of 8-bit mono at 4 kHz: nine minutes, which the mixer would hold as
// 90 MB (an 8 MB one took 800 MB and 8 s).
void WriteLongWave(const fs::path& p) {
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const uint32_t n = 2u << 20;
  WriteText(p, "RIFF" + le(36 + n, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(4000, 4) + le(4000, 4) +
                   le(1, 2) + le(8, 2) + "data" + le(n, 4) + std::string(n, static_cast<char>(0x80)));
}

GameSpec Room(const std::string& title = "Test") {
  GameSpec spec;
  spec.title = title;
  spec.rows = {Cells({2, 2, 2, 2, 2, 2, 2, 2}), Cells({2, 0, 1, 0, 0, 0, 0, 2}), Cells({2, 2, 2, 2, 2, 2, 2, 2})};
  return spec;
}

}  // namespace

// The game file itself: a link into /proc that fails to read, a FIFO, a
// device. One line, the title menu without a game.
TEST(HostileGameFile, UnreadableFifoOrDeviceFailsTheLoadInOneLine) {
  struct Case {
    const char* name;
    const char* target;  // a link to this, or "" for a FIFO
    const char* said;
  } cases[] = {
      {"link to /proc/self/mem", "/proc/self/mem", "cannot read the game file: Input/output error"},
      {"FIFO", "", "cannot read the game file: not a regular file"},
      {"link to /dev/zero", "/dev/zero", "cannot read the game file: not a regular file"},
      {"folder", "/", "cannot read the game file: is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir d;
    d.game = d.games / "game.lvd";
    if (*c.target)
      fs::create_symlink(c.target, d.game);
    else
      MakeFifo(d.game);
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find(c.said), std::string::npos) << m.err;
    EXPECT_EQ(d.Loaded(), 0);
  }
}

// A gigabyte of padding after the map or after the extension block is not
// read: the game loads at once.
TEST(HostileGameFile, AGigabyteAfterWhatIsReadIsNeverRead) {
  for (const std::string extras : {"", "16\r\n0,0\r\n"}) {
    SCOPED_TRACE(extras.empty() ? "after the map" : "after the extension block");
    GameDir d;
    GameSpec spec = Room();
    spec.extras = extras;
    d.Write(spec);
    WriteSparse(d.game, ReadText(d.game), off_t{1} << 30);
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 0);
    EXPECT_EQ(d.Loaded(), 1);
  }
}

// A map row that the bound cuts: what the load needs lies beyond it.
TEST(HostileGameFile, AMapLongerThanTheBoundFailsNamingTheBound) {
  GameDir d;
  GameSpec spec = Room();
  d.Write(spec);
  std::string text = ReadText(d.game);
  // The header asks for 3 rows; the second is 17 MB long.
  size_t second = text.find("\r\n", text.find("\r\n") + 2) + 2;
  text.insert(second, std::string(17 << 20, ' '));
  WriteText(d.game, text);
  Measured m = d.Run();
  ExpectSound(m, 1);
  EXPECT_NE(m.err.find("game.lvd:3: the file is larger than 16 MB"), std::string::npos) << m.err;
  EXPECT_EQ(d.Loaded(), 0);
}

// Text that names nothing loads whatever its bytes; a title, a file name or
// a cell that is not valid CP932 fails at its byte.
TEST(HostileGameFile, OnlyTextThatIsUsedMustBeValidInTheCodePage) {
  struct Case {
    const char* file;
    const char* said;  // "" for a load
  } cases[] = {
      {"note-not-cp932.lvd", ""},
      {"tail-not-cp932.lvd", ""},
      {"title-not-cp932.lvd", "title-not-cp932.lvd:1: text not valid in CP932 at byte 3"},
      {"sheet-name-not-cp932.lvd", "sheet-name-not-cp932.lvd:1: text not valid in CP932 at byte 11"},
      {"cell-not-cp932.lvd", "cell-not-cp932.lvd:2: text not valid in CP932 at byte 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    GameDir d;
    d.Copy(c.file);
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    if (!*c.said) {
      ExpectSound(m, 0);
      EXPECT_EQ(d.Loaded(), 1);
    } else {
      ExpectSound(m, 1);
      EXPECT_NE(m.err.find(c.said), std::string::npos) << m.err;
      EXPECT_EQ(d.Loaded(), 0);
    }
  }
}

// Files the game names, up in /proc: a sheet that fails to read, a tune
// that reads as gigabytes.
TEST(HostileGameFile, NamedFilesInProcFailInOneLine) {
  {
    GameDir d;
    d.Copy("sheet-proc-mem.lvd");
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("sheet picture"), std::string::npos) << m.err;
    EXPECT_EQ(d.Loaded(), 0);
  }
  {
    GameDir d;
    d.Copy("tune-proc-pagemap.lvd");
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("cannot open the tune"), std::string::npos) << m.err;
    EXPECT_NE(m.err.find("pagemap"), std::string::npos) << m.err;
    EXPECT_EQ(d.Loaded(), 1) << "a tune that cannot open leaves the game without music";
  }
  {
    GameDir d;
    GameSpec spec = Room();
    spec.music = "fifo.mid";
    d.Write(spec);
    MakeFifo(d.games / "fifo.mid");
    Measured m = d.Run();
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("fifo.mid: not a regular file"), std::string::npos) << m.err;
    EXPECT_EQ(d.Loaded(), 1);
  }
}

// A tune's length is a 32-bit number of milliseconds: 2^31 ms fails the
// load and says so; one tick less loads.
TEST(HostileGameFile, ATuneOfTwoToTheThirtyFirstMillisecondsSaysItIsTooLong) {
  {
    GameDir d;
    fs::copy_file(Hostile("tune-2-31-ms.mid"), d.games / "tune-2-31-ms.mid");
    d.Copy("tune-2-31-ms.lvd");
    Measured m = d.Run();
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("tune-2-31-ms.mid lasts 2147483648 ms, longer than the 2147483647 ms"), std::string::npos)
        << m.err;
    EXPECT_EQ(d.Loaded(), 0);
  }
  {
    GameDir d;
    GameSpec spec = Room();
    spec.music = "below.mid";
    d.Write(spec);
    fs::copy_file(Hostile("tune-just-below-2-31-ms.mid"), d.games / "below.mid");
    Measured m = d.Run();
    ExpectSound(m, 0);
    EXPECT_EQ(d.Loaded(), 1);
  }
}

// The settings file: a read error or a FIFO is said once; a huge one, or one
// whose line goes on long after the ten fields, keeps the user's settings.
TEST(HostileSettings, UnreadableFifoOrHugeSettings) {
  const std::string mine = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82\r\n";
  {
    GameDir d;
    d.Write(Room());
    fs::remove(d.home / "system/config.dat");
    fs::create_symlink("/proc/self/mem", d.home / "system/config.dat");
    Measured m = d.Run();
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("config.dat: Input/output error; the settings keep their defaults, and are not saved "
                         "over it when the player closes"),
              std::string::npos)
        << m.err;
    EXPECT_EQ(d.Loaded(), 1) << "the file was opened: the command line counts";
    EXPECT_TRUE(fs::is_symlink(d.home / "system/config.dat")) << "and it is left as it is";
  }
  {
    GameDir d;
    d.Write(Room());
    fs::remove(d.home / "system/config.dat");
    MakeFifo(d.home / "system/config.dat");
    Measured m = d.Run();
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("config.dat: not a regular file"), std::string::npos) << m.err;
    EXPECT_EQ(d.Loaded(), 0) << "a file that cannot be opened: the command line is not looked at";
    EXPECT_TRUE(fs::is_fifo(d.home / "system/config.dat")) << "and it is left as it is";
  }
  {
    GameDir d;
    d.Write(Room());
    WriteSparse(d.home / "system/config.dat", mine, off_t{200} << 20);
    Measured m = d.Run();
    ExpectSound(m, 0);
    EXPECT_EQ(d.Loaded(), 1);
    EXPECT_EQ(d.Trace()[0]["sound"].Int(), 0) << "the first line was read";
    EXPECT_EQ(ReadText(d.home / "system/config.dat"), mine) << "and written back at close";
  }
  // No rule on line length: the ten fields are taken from the start, so a
  // good line with spaces or junk after it keeps the player's keys, and the
  // close writes them back.
  const std::string keys = "#FALSE#,#TRUE#,90,88,65,68,83,87,80,79";
  const std::string written = keys + "\r\n";
  const std::string longLines[] = {
      std::string(5000, ' ') + written,
      keys + std::string(5000, ' '),
      keys + std::string(5000, ' ') + "\r\n" + std::string(100000, 'x') + "\r\n",
  };
  for (const auto& text : longLines) {
    GameDir d;
    d.Write(Room());
    WriteText(d.home / "system/config.dat", text);
    Measured m = d.Run();
    ExpectSound(m, 0);
    EXPECT_EQ(d.Trace()[0]["sound"].Int(), 0);
    EXPECT_EQ(ReadText(d.home / "system/config.dat"), written) << "the player's keys, written back";
  }
  {
    // Fields that begin past the bound are not read, and that is said.
    GameDir d;
    d.Write(Room());
    WriteText(d.home / "system/config.dat", std::string(70000, ' ') + written);
    Measured m = d.Run();
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find("config.dat: the first 64 KB hold 0 of the ten settings; the others keep their defaults"),
              std::string::npos)
        << m.err;
  }
}

// The save: a read error shows the invalid-save warning as any bad save
// does; a save padded to 2 GiB resumes from its 16 + n bytes.
TEST(HostileSave, UnreadableOrHugeSave) {
  const std::string script = "110 Down\n111\n112 Space\n113\n";
  {
    GameDir d;
    d.Write(Room("Sv"));
    fs::create_symlink("/proc/self/mem", d.home / "Sv.sav");
    Measured m = d.Run({"--frames", "20"}, script);
    EXPECT_EQ(m.status, 0);
    ExpectSound(m, 1);  // the box, as headless shows it
    auto t = d.Trace();
    ASSERT_EQ(t.size(), 20u);
    ASSERT_EQ(t[13]["boxes"].size(), 1u);
    EXPECT_EQ(t[13]["boxes"][0].text, "セーブデータが不正です。");
  }
  {
    GameDir d;
    d.Write(Room("Sv"));
    WriteSparse(d.home / "Sv.sav", SaveBytes("Sv", 96, 32, 555), off_t{2} << 30);
    Measured m = d.Run({"--frames", "20"}, script);
    ExpectSound(m, 0);
    auto t = d.Trace();
    ASSERT_EQ(t.size(), 20u);
    EXPECT_EQ(t[13]["boxes"].size(), 0u);
    EXPECT_EQ(t[13]["hero"][0].Int(), 96);
    EXPECT_EQ(t[13]["time"].Int(), 555);
  }
}

// The input script: refused with its reason, never waited on.
TEST(HostileInputScript, UnreadableOrFifoScriptIsRefused) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /proc/self/mem");
    GameDir d;
    fs::path script = d.scratch / "keys.txt";
    if (fifo)
      MakeFifo(script);
    else
      fs::create_symlink("/proc/self/mem", script);
    Measured m = d.Run({"--input", script.string()});
    EXPECT_EQ(m.status, 2);
    ExpectSound(m, 1);
    EXPECT_NE(m.err.find(fifo ? "cannot read the input script: not a regular file"
                              : "cannot read the input script: Input/output error"),
              std::string::npos)
        << m.err;
  }
}

// A quote in the game's folder: the tune's open command cannot carry the
// path. Said once, whatever the frames do; the commands go as they are.
TEST(HostileFolder, AQuoteInTheFolderIsSaidOnceAndTheCommandsStay) {
  GameDir d;
  fs::path folder = d.games / "a\"b";
  fs::create_directories(folder);
  GameSpec spec = Room();
  spec.music = "t.mid";
  const fs::path game = WriteGame(folder, spec);
  fs::copy_file(Hostile("tune-just-below-2-31-ms.mid"), folder / "t.mid");
  // "Open" from the title (so the open sequence is in the trace), then
  // "Start" and some play.
  Measured m = d.Run({"--frames", "140", "--answer-open", game.string()},
                     "0\n20 Down\n24\n40 Down\n44\n60 Space\n64\n100 Space\n104\n");
  EXPECT_EQ(m.status, 0);
  ExpectSound(m, 1);
  EXPECT_NE(m.err.find("holds a \", which the MCI command strings cannot carry"), std::string::npos) << m.err;
  std::vector<std::string> sent;
  int playFrames = 0;
  for (const Json& t : d.Trace()) {
    for (const Json& c : t["mci"].items) sent.push_back(c.text);
    playFrames += t["call"].Int() == 3;
  }
  ASSERT_GT(playFrames, 20);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "open \"" + (folder / "t.mid").string() + "\" alias MIDIFILE");
  EXPECT_EQ(sent[1], "set MIDIFILE time format milliseconds");
  EXPECT_EQ(sent[2], "status MIDIFILE length");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "play MIDIFILE notify"), playFrames + 1)
      << "the stage starts the tune and every play frame starts it again, as it did";
  d.game = game;

  // The checker says the same of the game.
  Measured c = RunMeasured({"--check", d.game.string()}, d.scratch.path);
  EXPECT_NE(c.out.find(d.game.string() + ":1: warning: the tune " + (folder / "t.mid").string() +
                       " cannot be played: its path holds a \", which the MCI command strings cannot carry\n"),
            std::string::npos)
      << c.out;
}

// Saves and a settings write never go through a link planted at the
// temporary names; a link of the player's own at the save's name or the
// settings' name is written through and stays a link.
TEST(HostileWrites, PlantedLinksAreReplacedAndThePlayersOwnWrittenThrough) {
  GameDir d;
  d.Write(Room("Pl"));
  TempDir outside;
  const std::string kept = "not yours\n";
  for (const char* name : {"a", "b"}) WriteText(outside / name, kept);
  WriteText(outside / "c", "an old save");
  fs::create_symlink(outside / "a", lv::TemporaryFor(d.home / "Pl.sav"));
  fs::create_symlink(outside / "b", lv::TemporaryFor(d.home / "system/config.dat"));
  fs::create_symlink(outside / "c", d.home / "Pl.sav");
  fs::rename(d.home / "system/config.dat", outside / "config.dat");
  fs::create_symlink(outside / "config.dat", d.home / "system/config.dat");
  Measured m = d.Run({"--frames", "30"}, "110 Space\n111\n115 R\n120\n");
  EXPECT_EQ(m.status, 0);
  ExpectSound(m, 0);
  for (const char* name : {"a", "b"}) EXPECT_EQ(ReadText(outside / name), kept) << name;
  EXPECT_TRUE(fs::is_symlink(d.home / "Pl.sav"));
  EXPECT_EQ(fs::file_size(outside / "c"), 18u);
  EXPECT_TRUE(fs::is_symlink(d.home / "system/config.dat"));
  EXPECT_EQ(ReadText(outside / "config.dat"), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n");
}

TEST(HostileWrites, TitlesUpToTheLongestFileNameSave) {
  for (size_t length : {247u, 248u, 251u}) {
    SCOPED_TRACE(length);
    GameDir d;
    const std::string title(length, 'a');
    d.Write(Room(title));
    Measured m = d.Run({"--frames", "30"}, "110 Space\n111\n115 R\n120\n");
    ExpectSound(m, 0);
    EXPECT_EQ(ReadText(d.home / (title + ".sav")).size(), 16 + length);
    for (const auto& e : fs::directory_iterator(d.home.path))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// Waves on the desktop's mixer: whatever is not a regular RIFF WAVE file is
// refused before any decoder sees it, at once, with one line per name
// however often it plays.
TEST(HostileWaves, NonWavesAreRefusedOnceAndTheDefaultSoundPlays) {
  TempDir dir;
  MakeFifo(dir / "fifo.wav");
  fs::copy_file(Hostile("tune-2-31-ms.mid"), dir / "midi.wav");
  fs::create_symlink("/dev/zero", dir / "zero.wav");
  WriteLongWave(dir / "long.wav");
  const std::string names[] = {(dir / "fifo.wav").string(), (dir / "midi.wav").string(),
                               (dir / "zero.wav").string(), "/dev/stdin", (dir / "nothing.wav").string(),
                               (dir / "long.wav").string()};
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto audio = lv::MakeSdlAudio(lv::kDefaultSoundfont);
  fs::path errPath = dir / "err.txt";
  std::fflush(stderr);
  int saved = ::dup(2);
  int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 2);
  ::close(fd);
  // stdin a pipe that nobody writes, as when the player is started from
  // one: reading it would wait for ever.
  int savedIn = ::dup(0), pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::dup2(pipeFds[0], 0);
  auto t0 = std::chrono::steady_clock::now();
  for (int round = 0; round < 3; ++round)
    for (const auto& n : names) audio->PlayWave(n);
  auto took = std::chrono::steady_clock::now() - t0;
  ::dup2(savedIn, 0);
  ::close(savedIn);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string err = ReadText(errPath);
  EXPECT_LT(took, std::chrono::seconds(1));
  if (err.empty()) GTEST_SKIP() << "no mixer here: waves are not read";
  EXPECT_EQ(LineCount(err), std::size(names)) << err;
  EXPECT_NE(err.find("fifo.wav: not a regular file"), std::string::npos) << err;
  EXPECT_NE(err.find("midi.wav: not a wave file"), std::string::npos) << err;
  EXPECT_NE(err.find("zero.wav: not a regular file"), std::string::npos) << err;
  EXPECT_NE(err.find("/dev/stdin: not a regular file"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing.wav: no such file"), std::string::npos) << err;
  EXPECT_NE(err.find("long.wav: would take more than 64 MB as sound"), std::string::npos) << err;
}

// The checker reads as the player does and reports what it cannot read.
TEST(HostileCheck, ReadErrorsAndUnplayableTunesAreReported) {
  GameDir d;
  GameSpec spec = Room();
  spec.music = "fifo.mid";
  spec.jump = "mem.wav";
  spec.stomp = "long.wav";
  d.Write(spec);
  WriteLongWave(d.games / "long.wav");
  MakeFifo(d.games / "fifo.mid");
  fs::create_symlink("/proc/self/mem", d.games / "mem.wav");
  GameDir t;
  fs::copy_file(Hostile("tune-2-31-ms.mid"), t.games / "tune-2-31-ms.mid");
  t.Copy("tune-2-31-ms.lvd");
  for (GameDir* g : {&d, &t}) {
    Measured m = RunMeasured({"--check", g->game.string()}, g->scratch.path);
    EXPECT_FALSE(m.hung);
    EXPECT_LT(m.cpuSeconds, 1.0);
    EXPECT_EQ(m.status, 1) << m.out;
    EXPECT_EQ(m.err, "");
    if (g == &d) {
      EXPECT_NE(m.out.find("fifo.mid: error: cannot read the file: not a regular file"), std::string::npos) << m.out;
      EXPECT_NE(m.out.find("mem.wav: error: cannot read the file: Input/output error"), std::string::npos) << m.out;
      EXPECT_NE(m.out.find("long.wav: error: would take more than 64 MB as sound"), std::string::npos) << m.out;
    } else {
      EXPECT_NE(m.out.find("tune-2-31-ms.lvd:1: error: the tune"), std::string::npos) << m.out;
      EXPECT_NE(m.out.find("lasts 2147483648 ms"), std::string::npos) << m.out;
    }
  }
}

namespace {

std::string Le(uint32_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::string FormatChunk(uint32_t rate, uint16_t channels, uint16_t bits) {
  const uint32_t align = channels * bits / 8;
  return "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) +
         Le(bits, 2);
}

std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

std::string DataChunk(size_t n) { return "data" + Le(static_cast<uint32_t>(n), 4) + std::string(n, '\x80'); }

}  // namespace

// Every wave of the test data decodes to what SDL's own loader makes of it,
// resampled to the mixer's 44.1 kHz stereo, or is refused where SDL refuses
// it; and never to more than the bound allowed.
TEST(HostileWaves, TestDataWavesDecodeAsSdlReadsThem) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(DataDir() / "wav")) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().filename().string());
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    const bool sdl = SDL_LoadWAV(entry.path().c_str(), &spec, &buf, &len) != nullptr;
    lv::Result<lv::WaveCache::Samples> loaded = lv::LoadMixerWave(entry.path().string());
    EXPECT_EQ(loaded.ok(), sdl) << loaded.ErrorText();
    lv::WaveCache::Samples ours = loaded ? loaded.value() : nullptr;
    if (sdl && ours) {
      const double frames = static_cast<double>(len) / (spec.channels * SDL_AUDIO_BITSIZE(spec.format) / 8);
      const double expected = frames * 44100.0 / spec.freq;
      EXPECT_NEAR(static_cast<double>(ours->size() / 4), expected, 2 + expected * 0.001);
      EXPECT_LE(ours->size(), lv::WaveMixerBytes(ReadText(entry.path())));
      ++checked;
    }
    SDL_FreeWAV(buf);
  }
  EXPECT_GE(checked, 6);
}

// Headers that once made the bound and the decoder read different chunks, or
// passed the bound as 0 bytes: each is refused with its reason, or decodes
// to no more than the bound it passed.
TEST(HostileWaves, EveryHeaderIsBoundedByTheChunksTheDecoderReads) {
  const size_t big = 8u << 20;
  struct Case {
    const char* name;
    std::string bytes;
    const char* refused;  // the reason, or null when it plays
    uint64_t frames;      // at 44.1 kHz, when it plays
  } cases[] = {
      // The decoder takes the first format chunk: 8 MB at 4 kHz would take
      // some 770 MB, whatever a second chunk says.
      {"TwoFormatsSlowFirst", Riff(FormatChunk(4000, 1, 8) + FormatChunk(44100, 2, 16) + DataChunk(big)),
       "would take more than 64 MB as sound", 0},
      {"TwoFormatsFastFirst", Riff(FormatChunk(44100, 2, 16) + FormatChunk(4000, 1, 8) + DataChunk(big)), nullptr,
       big / 4},
      {"NoFormat", Riff(DataChunk(64)), "wave file whose data come before its format chunk", 0},
      {"NoChunks", Riff(""), "wave file without a format chunk", 0},
      {"NoData", Riff(FormatChunk(11025, 1, 8)), "wave file without a data chunk", 0},
      {"FormatAfterData", Riff(DataChunk(64) + FormatChunk(11025, 1, 8)),
       "wave file whose data come before its format chunk", 0},
      // The RIFF size ends the search before the data, as for SDL.
      {"RiffSizeShort", "RIFF" + Le(4 + 24, 4) + "WAVE" + FormatChunk(44100, 1, 16) + DataChunk(400),
       "wave file without a data chunk", 0},
      {"DataPastTheFile", Riff(FormatChunk(44100, 1, 16) + "data" + Le(1u << 30, 4) + std::string(4000, '\0')),
       nullptr, 2000},
      // Encodings SDL decodes, from the copy of just the chunks read.
      {"Float", Riff("fmt " + Le(16, 4) + Le(3, 2) + Le(2, 2) + Le(22050, 4) + Le(22050 * 8, 4) + Le(8, 2) +
                     Le(32, 2) + DataChunk(8000)),
       nullptr, 2000},
      {"Pcm24", Riff(FormatChunk(44100, 1, 24) + DataChunk(3000)), nullptr, 1000},
      {"ExtensiblePcm16", Riff("fmt " + Le(40, 4) + Le(0xFFFE, 2) + Le(2, 2) + Le(44100, 4) + Le(44100 * 4, 4) +
                               Le(4, 2) + Le(16, 2) + Le(22, 2) + Le(16, 2) + Le(3, 4) + Le(1, 2) +
                               std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14) +
                               DataChunk(4000)),
       nullptr, 1000},
      {"MsAdpcm", Riff("fmt " + Le(50, 4) + Le(2, 2) + Le(1, 2) + Le(44100, 4) + Le(44100 * 256 / 500, 4) +
                       Le(256, 2) + Le(4, 2) + Le(32, 2) + Le(500, 2) + Le(7, 2) + Le(256, 2) + Le(0, 2) + Le(512, 2) +
                       Le(0xFF00, 2) + Le(0, 2) + Le(0, 2) + Le(192, 2) + Le(64, 2) + Le(240, 2) + Le(0, 2) +
                       Le(460, 2) + Le(0xFF30, 2) + Le(392, 2) + Le(0xFF18, 2) + "data" + Le(512, 4) +
                       std::string(512, '\0')),
       nullptr, 1000},
      {"Mpeg", Riff("fmt " + Le(16, 4) + Le(0x55, 2) + Le(1, 2) + Le(44100, 4) + Le(0, 4) + Le(1, 2) + Le(0, 2) +
                    DataChunk(64)),
       "wave file of format 0x0055, which does not play", 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / (std::string(c.name) + ".wav");
    WriteText(p, c.bytes);
    lv::Result<lv::WaveCache::Samples> loaded = lv::LoadMixerWave(p.string());
    const std::string why = loaded ? "" : loaded.problem().reason;
    lv::WaveCache::Samples s = loaded ? loaded.value() : nullptr;
    if (c.refused) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(loaded.ok() ? "" : loaded.problem().path, p.string());
      EXPECT_NE(why.find(c.refused), std::string::npos) << why;
      EXPECT_EQ(lv::WaveFault(c.bytes).has_value(), lv::WaveMixerBytes(c.bytes) == 0);
    } else {
      ASSERT_NE(s, nullptr) << why;
      EXPECT_NEAR(static_cast<double>(s->size() / 4), static_cast<double>(c.frames), 2 + c.frames * 0.001);
      EXPECT_LE(s->size(), lv::WaveMixerBytes(c.bytes));
      EXPECT_FALSE(lv::WaveFault(c.bytes));
    }
  }
}

// The cache of decoded waves holds a bounded total, the sounds played last
// kept; a name that cannot play stays known (and so is reported once).
TEST(HostileWaves, TheWaveCacheKeepsItsTotalUnderItsBound) {
  lv::WaveCache cache(1000);
  auto samples = [](size_t n) { return std::make_shared<const std::vector<uint8_t>>(n); };
  for (int i = 0; i < 20; ++i) {
    cache.Put("w" + std::to_string(i), samples(300));
    lv::WaveCache::Samples s;
    EXPECT_TRUE(cache.Find("w0", s) && s);  // played again and again, it stays
    EXPECT_LE(cache.HeldBytes(), 1000u);
  }
  lv::WaveCache::Samples s;
  EXPECT_TRUE(cache.Find("w19", s) && s);
  EXPECT_FALSE(cache.Find("w10", s));
  cache.Put("bad", nullptr);
  EXPECT_TRUE(cache.Find("bad", s));
  EXPECT_EQ(s, nullptr);
  cache.Put("huge", samples(5000));  // plays, but is not kept
  EXPECT_FALSE(cache.Find("huge", s));
  EXPECT_LE(cache.HeldBytes(), 1000u);
}

namespace {

// A format 0 tune of `count` note events at its first instant, then a
// second of nothing.
std::string BurstTune(size_t count) {
  std::string track;
  for (size_t i = 0; i < count; ++i) {
    track += '\0';
    track += static_cast<char>(i % 2 ? 0x80 : 0x90);
    track += static_cast<char>(60 + (i / 2) % 24);
    track += static_cast<char>(i % 2 ? 0 : 64);
  }
  track += "\x87\x40\xFF\x2F";  // 960 ticks on: the end
  track += '\0';
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" + be(static_cast<uint32_t>(track.size()), 4) +
         track;
}

}  // namespace

// A tune of more simultaneous events than any tune holds fails its open in
// one line on every music device, the silent one as the desktop's; one at
// the bound plays, and the MCI replies go on while the audio thread works
// through its burst.
TEST(HostileTunes, ABurstAboveTheBoundFailsItsOpenInOneLine) {
  TempDir dir;
  const fs::path over = dir / "over.mid", at = dir / "at.mid";
  WriteText(over, BurstTune(lv::kTuneEventsAtOnce + 1));
  WriteText(at, BurstTune(lv::kTuneEventsAtOnce));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<lv::Audio> devices[] = {std::make_unique<lv::SilentAudio>(),
                                          lv::MakeSdlAudio(lv::kDefaultSoundfont)};
  for (auto& audio : devices) {
    std::string lines;
    lv::ReportSink old = lv::SetReportSink([&](const std::string& t) { lines += t; });
    std::string reply;
    EXPECT_EQ(audio->SendMci("open \"" + over.string() + "\" alias bgm", reply), lv::kMciErrInvalidFile);
    EXPECT_NE(audio->SendMci("status bgm length", reply), lv::kMciOk);
    EXPECT_EQ(audio->SendMci("open \"" + at.string() + "\" alias bgm", reply), lv::kMciOk);
    lv::SetReportSink(old);
    EXPECT_EQ(lines, "leapvista: cannot open the tune " + over.string() +
                         ": more than 65536 events within one millisecond (at 0 ms)\n");
    EXPECT_EQ(audio->SendMci("status bgm length", reply), lv::kMciOk);
    EXPECT_EQ(reply, "1000");
    EXPECT_EQ(audio->SendMci("play bgm", reply), lv::kMciOk);
    EXPECT_EQ(audio->SendMci("status bgm mode", reply), lv::kMciOk);
    EXPECT_EQ(reply, "playing");
    EXPECT_EQ(audio->SendMci("seek bgm to 0", reply), lv::kMciOk);
    EXPECT_EQ(audio->SendMci("status bgm position", reply), lv::kMciOk);
    EXPECT_EQ(reply, "0");
    EXPECT_EQ(audio->SendMci("close bgm", reply), lv::kMciOk);
  }
}

// The checker says so too: the game would play without its tune.
TEST(HostileTunes, TheCheckerReportsABurstAboveTheBound) {
  GameDir d;
  GameSpec spec = Room();
  spec.music = "burst.mid";
  d.Write(spec);
  WriteText(d.games / "burst.mid", BurstTune(lv::kTuneEventsAtOnce + 1));
  Measured m = RunMeasured({"--check", d.game.string()}, d.scratch.path);
  EXPECT_EQ(m.status, 1) << m.out;
  EXPECT_NE(m.out.find("burst.mid: error: more than 65536 events within one millisecond (at 0 ms); the game plays "
                       "without its tune"),
            std::string::npos)
      << m.out;
}

// SPDX-License-Identifier: MIT
// leapvista --check: the real executable over the bundled games and over
// small broken games, one printed line per problem.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/soundfonts.h"
#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"
#include "support/smf_builder.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

// What one run of the player left behind. The status is -1 when the player did not exit by itself,
// for example when a signal ended it, so a crash matches no expected status.
struct CheckRun {
  int status = -1;
  std::string out, err;
};

// Within single quotes the shell takes everything literally except the quote itself, so that one
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Runs the player with these arguments in folder `cwd`.
CheckRun RunPlayer(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& scratch) {
  std::string command = "cd " + ShellQuote(cwd.string()) + " && " + ShellQuote(lvtest::PlayerExe());
  for (const auto& a : args) command += " " + ShellQuote(a);
  // The shell opens these files after the cd, while ReadText below opens them from the test's own
  // folder. `scratch` must therefore be an absolute path, or the two would mean different files.
  command += " >" + ShellQuote((scratch / "out.txt").string()) + " 2>" + ShellQuote((scratch / "err.txt").string());
  int rc = std::system(command.c_str());
  CheckRun r;
  // std::system returns a wait status, not the exit code, so the code has to be unpacked first.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadText(scratch / "out.txt");
  r.err = ReadText(scratch / "err.txt");
  return r;
}

// Splits at line ends. Empty output gives no lines at all, and a final newline adds no empty line,
// so the number of lines is the number of problems printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A wave file of a few silent 8-bit samples.
std::string TinyWave(size_t samples = 16) {
  // Writes the low `n` bytes of `v`, lowest first, as RIFF wants them: 11025 is 0x2B11, so
  // le(11025, 4) gives 11 2B 00 00.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // In order: PCM, one channel, 11025 samples a second, 11025 bytes a second, one byte per sample
  // frame, 8 bits per sample. The byte rate and the frame size follow from the others and must
  // change with them.
  std::string fmt = le(1, 2) + le(1, 2) + le(11025, 4) + le(11025, 4) + le(1, 2) + le(8, 2);
  // Silence in unsigned 8-bit samples is the middle value 0x80, not 0. No pad byte is added after
  // the data, so keep the count even, as RIFF chunks are aligned to two bytes.
  std::string data(samples, static_cast<char>(0x80));
  std::string body = "WAVE";
  body += "fmt " + le(16, 4) + fmt;
  body += "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  // The RIFF size leaves out its own 8-byte header. With 16 samples it is 4 for WAVE, 24 for the
  // fmt chunk and 24 for the data chunk, 52 in all.
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// The smallest tune the cases need: a single note and the end of the track. TuneCutOff relies on
// the end event being the last thing in the file.
std::string TinyTune() {
  Track t;
  t.NoteOn(0, 0, 60).NoteOff(96, 0, 60).End(0);
  return Smf(0, 96, {t});
}

// A game with no problem: start and goal cells, its sheet and four waves.
GameSpec CleanGame() {
  GameSpec g;
  g.rows = {Cells({1, 0, 6}), Cells({2, 2, 2})};
  return g;
}

// One broken game and the report it must give. `spec` changes the description before the game is
// written and `files` changes the folder afterwards; either may be null. The expected lines must
// come in the order the player prints them.
struct Case {
  // Also the last part of the test's name, so it must be unique and made of letters and digits,
  // without spaces or dashes.
  const char* name;
  std::function<void(GameSpec&)> spec;
  std::function<void(const fs::path& dir)> files;  // after the game is written
  std::vector<std::string> expected;  // {dir} is the game's folder; a trailing "..." matches any rest
  int status;
};

// GoogleTest finds this by its name and prints the case's name in a failure, instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<int> Repeat(int code, int n) { return std::vector<int>(static_cast<size_t>(n), code); }

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kColours = "1,2,3\r\n4,5,6\r\n7,8,9\r\n10,11,12\r\n13,14,15\r\n16,17,18\r\n19,20,21\r\n";

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Clean", nullptr, nullptr, {}, 0},
      {"ShortRow", [](GameSpec& g) { g.rows[1] = " 2 2"; }, nullptr,
       {"{dir}/game.lvd:3: warning: map row of 4 characters is shorter than its 3 columns (6 characters): "
        "the missing cells are empty"},
       0},
      {"LongRow", [](GameSpec& g) { g.columns = 3, g.rows[1] = " 2 2 2 7"; }, nullptr,
       {"{dir}/game.lvd:3: warning: map row of 8 characters is longer than its 3 columns (6 characters): "
        "the rest is ignored"},
       0},
      {"NoStartNoGoal", [](GameSpec& g) { g.rows[0] = Cells({0, 9, 0}); }, nullptr,
       {"{dir}/game.lvd: warning: the map has no start cell (1)",
        "{dir}/game.lvd: warning: the map has no goal cell (6)"},
       0},
      {"FiftyOneFlyers",
       [](GameSpec& g) { g.rows = {Cells(Join({1, 6}, Repeat(0, 49))), Cells(Repeat(4, 51))}; }, nullptr,
       {"{dir}/game.lvd:3: error: cell 51: more than 50 flyers"}, 1},
      {"FiftyFlyers", [](GameSpec& g) { g.rows = {Cells(Join({1, 6}, Repeat(0, 48))), Cells(Repeat(4, 50))}; },
       nullptr, {}, 0},
      {"HundredAndOneWalkers",
       [](GameSpec& g) {
         g.rows = {Cells(Join({1, 6}, Repeat(0, 58))), Cells(Repeat(5, 60)), Cells(Repeat(5, 60))};
       },
       nullptr, {"{dir}/game.lvd:4: error: cell 41: more than 100 walkers"}, 1},
      {"TimeOutOfRange", [](GameSpec& g) { g.timeLimit = 40000; }, nullptr,
       {"{dir}/game.lvd:1: error: the time limit 40000 is outside -32768 to 32767"}, 1},
      {"RowCountNotANumber", [](GameSpec& g) { g.walkPeriod = 4, g.columns = 3, g.rows = {}; },
       [](const fs::path& dir) {
         std::string text = ReadText(dir / "game.lvd");
         // Puts a letter where the row count stands, between the walk period 4 and the 3 columns.
         // If the header's layout changes, the search finds nothing and replace throws, so the
         // case fails instead of checking an unbroken game.
         text.replace(text.find(",4,0,3,"), 7, ",4,x,3,");
         WriteText(dir / "game.lvd", text);
       },
       {"{dir}/game.lvd:1: error: the row count \"x\" is not a number"}, 1},
      {"FileEndsInsideTheMap", [](GameSpec& g) { g.columns = 3; },
       [](const fs::path& dir) {
         std::string text = ReadText(dir / "game.lvd");
         text.replace(text.find(",4,2,3,"), 7, ",4,3,3,");
         WriteText(dir / "game.lvd", text);
       },
       {"{dir}/game.lvd:4: error: map row 3 of 3 missing: the file ends"}, 1},
      {"InvalidCodePageBytes", [](GameSpec& g) { g.title = "\x81\x7f"; }, nullptr,
       {"{dir}/game.lvd:1: error: text not valid in CP932 at byte 2"}, 1},
      {"SheetMissing", [](GameSpec& g) { g.writeSheet = false; }, nullptr,
       {"{dir}/game.lvd:1: error: the sheet file {dir}/sheet.bmp is missing"}, 1},
      {"SheetNameEmpty", [](GameSpec& g) { g.sheet = "", g.writeSheet = false; }, nullptr,
       {"{dir}/game.lvd:1: error: the sheet file names no file"}, 1},
      {"SheetNotAPicture", nullptr, [](const fs::path& dir) { WriteText(dir / "sheet.bmp", "not a picture"); },
       {"{dir}/sheet.bmp: error: not a picture ..."}, 1},
      {"SheetFoundByLetterCase", [](GameSpec& g) { g.sheet = "Sheet.BMP"; },
       [](const fs::path& dir) { fs::rename(dir / "Sheet.BMP", dir / "sheet.bmp"); },
       {"{dir}/game.lvd:1: warning: the sheet file \"Sheet.BMP\" is found only as {dir}/sheet.bmp (letter case "
        "differs)"},
       0},
      {"SpriteTintsTheBackground", nullptr,
       [](const fs::path& dir) {
         lv::Surface sheet = MakeTestSheet();
         // Cells are 32 pixels wide, so this pixel is at x 3 * 32 + 1 = 97, y 2, the place the
         // warning names. The next one is off black by a single step of blue and still counts,
         // which makes the 2 pixels.
         sheet.Set(3 * 32 + 1, 2, lv::Rgb(200, 0, 0));  // cell 3, where its mask is white
         sheet.Set(3 * 32 + 30, 31, lv::Rgb(0, 0, 1));
         sheet.Set(11 * 32, 0, lv::Rgb(200, 0, 0));  // a tile cell: no mask, no warning
         WriteBmp24(dir / "sheet.bmp", sheet);
       },
       {"{dir}/sheet.bmp: warning: sheet cell 3: 2 sprite pixels are not black where the mask is white "
        "(the first at 97, 2): it tints the background"},
       0},
      {"WaveMissing", nullptr, [](const fs::path& dir) { fs::remove(dir / "stomp.wav"); },
       {"{dir}/game.lvd:1: error: the stomp sound {dir}/stomp.wav is missing"}, 1},
      {"WaveFoundByLetterCase", [](GameSpec& g) { g.jump = "JUMP.WAV"; }, nullptr,
       {"{dir}/game.lvd:1: warning: the jump sound \"JUMP.WAV\" is found only as {dir}/jump.wav (letter case "
        "differs)"},
       0},
      {"WaveInASubfolderWithBackslashes", [](GameSpec& g) { g.miss = "se\\miss.wav"; },
       [](const fs::path& dir) {
         // The wave is moved, not copied, so the game passes only if the backslash in its name is
         // taken as a folder separator.
         fs::create_directories(dir / "se");
         fs::rename(dir / "miss.wav", dir / "se" / "miss.wav");
       },
       {}, 0},
      {"NotAWave", nullptr, [](const fs::path& dir) { WriteText(dir / "clear.wav", "hello"); },
       {"{dir}/clear.wav: error: not a wave file (no RIFF WAVE header)"}, 1},
      {"WaveWithoutData", nullptr,
       [](const fs::path& dir) {
         std::string w = TinyWave();
         // Cuts the file just before its data chunk, leaving a whole RIFF header and fmt chunk.
         // That gets past the header check and reaches the search for the data.
         WriteText(dir / "clear.wav", w.substr(0, w.find("data")));
       },
       {"{dir}/clear.wav: error: wave file without a data chunk"}, 1},
      {"EmptySoundName", [](GameSpec& g) { g.jump = ""; }, nullptr,
       {"{dir}/game.lvd:1: warning: the jump sound names no file"}, 0},
      {"Tune", [](GameSpec& g) { g.music = "tune.mid"; },
       [](const fs::path& dir) { WriteText(dir / "tune.mid", TinyTune()); }, {}, 0},
      {"NoTuneInCapitals", [](GameSpec& g) { g.music = "NULL.MID"; }, nullptr, {}, 0},
      {"TuneMissing", [](GameSpec& g) { g.music = "tune.mid"; }, nullptr,
       {"{dir}/game.lvd:1: error: the music file {dir}/tune.mid is missing"}, 1},
      {"TuneNotMidi", [](GameSpec& g) { g.music = "tune.mid"; },
       [](const fs::path& dir) { WriteText(dir / "tune.mid", "RIFF....WAVE"); },
       {"{dir}/tune.mid: error: not a standard MIDI file (no MThd header)"}, 1},
      {"TuneCutOff", [](GameSpec& g) { g.music = "tune.mid"; },
       [](const fs::path& dir) {
         std::string t = TinyTune();
         // The end-of-track event closes the file with the three bytes FF 2F 00. Without them the
         // track is shorter than its header says, yet the note before them can still be read, so
         // this is a warning with status 0.
         WriteText(dir / "tune.mid", t.substr(0, t.size() - 3));
       },
       {"{dir}/tune.mid: warning: damaged MIDI file (file cut inside track 1): it plays up to the damage"}, 0},
      {"MarkerWithASpace", [](GameSpec& g) { g.extras = "16 \r\n0,0\r\n"; }, nullptr,
       {"{dir}/game.lvd:4: warning: \"16 \" after the map is not the marker line \"16\": no extension block is "
        "read"},
       0},
      {"MoreRowsThanTheCount", [](GameSpec& g) { g.extras = Cells({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}) + "\r\n"; },
       nullptr,
       {"{dir}/game.lvd:4: warning: \" 2 2 2 2 2 2 2 2 2 2...\" after the map is not the marker line \"16\": no "
        "extension block is read"},
       0},
      {"BlankLineAfterTheMap", [](GameSpec& g) { g.extras = "\r\n"; }, nullptr, {}, 0},
      {"SkinMarkerInLowerCase", [](GameSpec& g) { g.extras = "16\r\n0,2\r\nskin\r\n"; }, nullptr,
       {"{dir}/game.lvd:6: warning: skin marker \"skin\" is not \"Skin\": menu style 0 is used instead"}, 0},
      {"ColourOutOfRange", [](GameSpec& g) { g.extras = "16\r\n1,0\r\n1,2,300\r\n"; }, nullptr,
       {"{dir}/game.lvd:6: error: colour 0 blue 300 is outside 0 to 255"}, 1},
      {"ExtensionBlockCutOff", [](GameSpec& g) { g.extras = "16\r\n1,0\r\n" + kColours + "4,10,15\r\n"; },
       nullptr, {"{dir}/game.lvd:13: error: file ends before StompBounce"}, 1},
      {"MenuSounds", [](GameSpec& g) { g.extras = "16\r\n1,0\r\n" + kColours + "4,10,15,10\r\ncur.wav,dec.wav\r\n"; },
       [](const fs::path& dir) { WriteText(dir / "cur.wav", TinyWave()); },
       {"{dir}/game.lvd:14: error: the decide sound {dir}/dec.wav is missing"}, 1},
      {"NoMenuSounds", [](GameSpec& g) { g.extras = "16\r\n1,0\r\n" + kColours + "4,10,15,10\r\n\"\",\"\"\r\n"; },
       nullptr, {}, 0},
      // The load stops at its first error; what was read up to there is
      // still checked, each problem on its own line in line order.
      {"EveryProblemUpToTheLoadError",
       [](GameSpec& g) {
         g.rows[1] = " 2";
         g.extras = "16\r\n1,0\r\n" + kColours + "4,10,15,40000\r\nnone.wav,none.wav\r\n";
       },
       [](const fs::path& dir) {
         fs::remove(dir / "jump.wav");
         // An empty file is present, so it is not reported as missing but as no wave file, under
         // its own path and after the lines of the game file.
         WriteText(dir / "miss.wav", "");
       },
       {"{dir}/game.lvd:1: error: the jump sound {dir}/jump.wav is missing",
        "{dir}/game.lvd:3: warning: map row of 2 characters is shorter than its 3 columns (6 characters): the "
        "missing cells are empty",
        "{dir}/game.lvd:13: error: StompBounce 40000 is outside -32768 to 32767",
        "{dir}/miss.wav: error: not a wave file (no RIFF WAVE header)"},
       1},
      // A wave the reader takes but the mixer could not play is an error.
      {"AWaveWithoutSamples", nullptr, [](const fs::path& dir) { WriteText(dir / "clear.wav", TinyWave(0)); },
       {"{dir}/clear.wav: error: wave file whose data hold no whole sample"},
       1},
  };
  return cases;
}

class CheckFixture : public testing::TestWithParam<Case> {};

// Only dots at the very end of the pattern are a wildcard: "not a picture ..." accepts any reason
// after it. Dots elsewhere are compared as they stand, as in the shortened map row of
// MoreRowsThanTheCount.
bool Matches(const std::string& line, const std::string& pattern) {
  const std::string any = "...";
  if (pattern.size() >= any.size() && pattern.compare(pattern.size() - any.size(), any.size(), any) == 0)
    return line.compare(0, pattern.size() - any.size(), pattern, 0, pattern.size() - any.size()) == 0;
  return line == pattern;
}

// Searches from the start again after each replacement, so `dir` must not itself contain {dir}, or
// the loop would not end. The 5 is the length of that mark.
std::string Expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir);
  return s;
}

// Builds a good game, breaks it as the case says and compares the whole report. A case may print
// no more and no less than its lines, and nothing on stderr.
TEST_P(CheckFixture, PrintsOneLinePerProblem) {
  const Case& c = GetParam();
  TempDir tmp;
  fs::path dir = tmp / "game";
  GameSpec spec = CleanGame();
  if (c.spec) c.spec(spec);
  fs::create_directories(dir);
  // The waves have these lower-case names whatever the spec says, so a case that renames a sound
  // in the spec alone makes the name and the file differ.
  for (const char* w : {"jump.wav", "stomp.wav", "clear.wav", "miss.wav"}) WriteText(dir / w, TinyWave());
  WriteGame(dir, spec);
  // Has to come last: these steps edit, move or overwrite files that the lines above have just
  // written.
  if (c.files) c.files(dir);

  CheckRun r = RunPlayer({"--check", (dir / "game.lvd").string()}, tmp.path, tmp.path);
  std::vector<std::string> lines = Lines(r.out);
  // This must stop the test, as the loop below indexes the expected lines by the number printed.
  ASSERT_EQ(lines.size(), c.expected.size()) << r.out;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(Matches(lines[i], Expand(c.expected[i], dir.string()))) << lines[i];
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Games, CheckFixture, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Check, TheBundledGamesHaveNoProblem) {
  TempDir tmp;
  for (const char* game : {"games/demo/demo.lvd", "games/sky/sky.lvd", "games/skin/skin.lvd"}) {
    // The paths are relative to the source folder, so the player runs there, while its output goes
    // to the temporary folder and leaves the source tree alone.
    CheckRun r = RunPlayer({"--check", game}, lvtest::SourceDir(), tmp.path);
    EXPECT_EQ(r.status, 0) << game;
    EXPECT_EQ(r.out, "") << game;
    EXPECT_EQ(r.err, "") << game;
  }
}

TEST(Check, ReadsGameFilesInTheCodePageGiven) {
  TempDir tmp;
  fs::path dir = tmp / "game";
  GameSpec spec = CleanGame();
  spec.title = "\x83\x65\x83\x58\x83\x67";  // "テスト" in CP932, not UTF-8
  fs::create_directories(dir);
  for (const char* w : {"jump.wav", "stomp.wav", "clear.wav", "miss.wav"}) WriteText(dir / w, TinyWave());
  std::string game = WriteGame(dir, spec).string();

  // Without an option the title is read as CP932, where these bytes are three valid characters, so
  // the report is empty.
  CheckRun cp932 = RunPlayer({"--check", game}, tmp.path, tmp.path);
  EXPECT_EQ(cp932.status, 0);
  EXPECT_EQ(cp932.out, "");
  CheckRun utf8 = RunPlayer({"--codepage", "UTF-8", "--check", game}, tmp.path, tmp.path);
  EXPECT_EQ(utf8.status, 1);
  // In UTF-8 the byte 0x83 can only continue a character, so the title fails at its first byte.
  // That is byte 2 of the line.
  EXPECT_EQ(utf8.out, game + ":1: error: text not valid in UTF-8 at byte 2\n");
}

TEST(Check, ABareFileNameIsAGameInTheCurrentFolder) {
  TempDir tmp;
  GameSpec spec = CleanGame();
  spec.rows[0] = Cells({1, 0, 0});
  for (const char* w : {"jump.wav", "stomp.wav", "clear.wav", "miss.wav"}) WriteText(tmp / w, TinyWave());
  WriteGame(tmp.path, spec);
  // The game lies directly in the temporary folder here, so the output files get a folder of their
  // own.
  fs::path scratch = tmp / "scratch";
  fs::create_directories(scratch);
  CheckRun r = RunPlayer({"--check", "game.lvd"}, tmp.path, scratch);
  EXPECT_EQ(r.status, 0);
  // The report puts ./ before a name given without a folder. A warning alone leaves the status at
  // 0.
  EXPECT_EQ(r.out, "./game.lvd: warning: the map has no goal cell (6)\n");
}

TEST(Check, AMissingGameFileIsAnError) {
  TempDir tmp;
  CheckRun r = RunPlayer({"--check", (tmp / "none.lvd").string()}, tmp.path, tmp.path);
  EXPECT_EQ(r.status, 1);
  // With no game read there is no line to name, so the path is followed directly by the error.
  EXPECT_EQ(r.out, (tmp / "none.lvd").string() + ": error: cannot read the game file: No such file or directory\n");
}

// Every word that is no option is a game of its own, checked in the order
// given; a folder, a missing file and a broken game each make the status 1
// without hiding the games after them.
TEST(Check, ChecksEveryGameNamedInOrder) {
  TempDir tmp;
  for (const char* name : {"good", "broken"}) {
    GameSpec spec = CleanGame();
    // Without its goal cell this game has a warning, and the wave overwritten below adds an error.
    // Both lines must appear, and it is the error that makes the status 1.
    if (std::string(name) == "broken") spec.rows[0] = Cells({1, 0, 0});
    fs::create_directories(tmp / name);
    for (const char* w : {"jump.wav", "stomp.wav", "clear.wav", "miss.wav"}) WriteText(tmp / name / w, TinyWave());
    WriteGame(tmp / name, spec);
  }
  // Four letters are too short for a RIFF WAVE header, so this is reported as no wave file.
  WriteText(tmp / "broken" / "miss.wav", "RIFF");
  fs::path scratch = tmp / "scratch";
  fs::create_directories(scratch);
  // Relative names, since the player runs in the temporary folder and the report repeats them as
  // given.
  const std::string good = "good/game.lvd", broken = "broken/game.lvd";

  // Hides the outer Case within this test. The first entry names the same good game twice, the
  // second puts an option after the games, and the third goes on past a missing file and a folder
  // to the broken game.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each begins with its game file
    int status;
  } cases[] = {
      {{"--check", good, good}, {}, 0},
      {{"--check", broken, good, "--verbose"},
       {"broken/game.lvd: warning: the map has no goal cell (6)",
        "broken/miss.wav: error: not a wave file (no RIFF WAVE header)"},
       1},
      {{"--check", good, "none.lvd", "good", broken},
       {"./none.lvd: error: cannot read the game file: No such file or directory",
        "./good: error: cannot read the game file: is a folder, not a file",
        "broken/game.lvd: warning: the map has no goal cell (6)",
        "broken/miss.wav: error: not a wave file (no RIFF WAVE header)"},
       1},
  };
  // Under --verbose stderr names the soundfont the tune would play with.
  const std::string soundfont = "leapvista: " + lv::SoundfontLine(lv::ChooseSoundfont(std::nullopt)) + "\n";
  for (const Case& c : cases) {
    CheckRun r = RunPlayer(c.args, tmp.path, scratch);
    EXPECT_EQ(Lines(r.out), c.lines) << r.out;
    EXPECT_EQ(r.status, c.status) << r.out;
    const bool verbose = std::find(c.args.begin(), c.args.end(), "--verbose") != c.args.end();
    // The soundfont line belongs on stderr, so --verbose must leave the report on stdout
    // unchanged.
    EXPECT_EQ(r.err, verbose ? soundfont : "");
  }
}

// Nothing but the report: no settings, no save, no lock, no screenshots,
// whatever the game and the folders hold.
TEST(Check, WritesNothing) {
  TempDir tmp;
  fs::path dir = tmp / "game", home = tmp / "home", scratch = tmp / "scratch";
  GameSpec spec = CleanGame();
  spec.music = "tune.mid";
  fs::create_directories(dir);
  fs::create_directories(scratch);
  // The settings exist before the first listing, so a player that rewrote them at another length
  // or added a file beside them would be noticed.
  WriteDefaultSettings(home);
  WriteText(dir / "tune.mid", TinyTune());
  WriteGame(dir, spec);  // its waves are missing
  // Records every path with its size, folders as 0, so files added, removed or resized show up as
  // a difference. What lies in `scratch` is left out, because the run's own output is written
  // there.
  auto listing = [&] {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path))
      if (e.path().parent_path() != scratch) all.insert(e.path().string() + " " + std::to_string(e.is_regular_file() ? e.file_size() : 0));
    return all;
  };
  auto before = listing();
  CheckRun r = RunPlayer({"--home", home.string(), "--check", (dir / "game.lvd").string()}, tmp.path, scratch);
  EXPECT_EQ(r.status, 1);
  // One line for each of the four missing waves. The tune is there and whole, so it adds none.
  EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
  EXPECT_EQ(listing(), before);
}

}  // namespace

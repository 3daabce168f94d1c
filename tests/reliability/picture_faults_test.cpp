// SPDX-License-Identifier: MIT
// Damaged and hostile pictures that once crashed the player, hung it, or made
// it allocate gigabytes, and files of other formats under a picture's name:
// each is refused before any decoder allocates for it, in well under a
// second, with one line; a game with one as its sheet loads nothing and the
// program runs on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "base/files.h"
#include "media/pictures/picture.h"
#include "media/pictures/picture_codecs.h"
#include "support/fixtures.h"
#include "support/paths.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

struct Hostile {
  const char* name;
  const char* says;  // what the refusal says after "PATH: "
};

const Hostile kHostile[] = {
    {"bad-free-interlaced.gif", "damaged GIF picture"},
    {"bad-free-plain.gif", "damaged GIF picture"},
    {"huge-frame.gif", "damaged GIF picture"},
    {"slow-frame.gif", "damaged GIF picture"},
    {"desync-frame.gif", "damaged GIF picture"},
    {"code-size-one.gif", "damaged GIF picture"},
    {"bad-free-local-table.gif", "damaged GIF picture"},
    {"slow-gimp.gif", "not a picture (not a BMP, GIF, JPEG or PNG file)"},
    {"huge-gimp.bmp", "not a picture (not a BMP, GIF, JPEG or PNG file)"},
    {"png-text-chunk-2gib.png", "damaged PNG picture (the file ends early)"},
    {"png-claims-30000.png", "picture too large (30000 x 30000; at most 67108864 pixels)"},
    {"jpeg-fill-byte-30000.jpg", "picture too large (30000 x 30000; at most 67108864 pixels)"},
    {"jpeg-standalone-markers-30000.jpg", "picture too large (30000 x 30000; at most 67108864 pixels)"},
    {"jpeg-holding-svg.jpg", "damaged JPEG picture (no frame header before the picture data)"},
    {"jpeg-many-scans.jpg", "damaged JPEG picture (more than 100 scans)"},
};

fs::path Damaged(const std::string& name) { return DataDir() / "reliability/pictures" / name; }

// Lines the player wrote (a sanitizer may add its own warnings).
int OurLines(const std::string& err) {
  int n = 0;
  for (size_t at = 0; at < err.size();) {
    size_t end = std::min(err.find('\n', at), err.size());
    if (err.compare(at, 11, "leapvista: ") == 0) ++n;
    at = end + 1;
  }
  return n;
}

// The player run as a process of its own: its status, what it printed, its
// time and its peak memory.
struct ProcessRun {
  int status = -1;
  std::string out;
  double seconds = 0;
  long peakKb = 0;
};

ProcessRun RunPlayerProcess(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path outPath = scratch / "out.txt";
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv{const_cast<char*>(PlayerExe())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(PlayerExe(), argv.data());
    ::_exit(127);
  }
  ProcessRun r;
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakKb = usage.ru_maxrss;
  r.out = ReadText(outPath);
  return r;
}

// A one-screen game whose sheet is a copy of `picture`.
fs::path GameWithSheet(const fs::path& dir, const fs::path& picture) {
  GameSpec spec;
  spec.sheet = "sheet" + picture.extension().string();
  spec.writeSheet = false;
  spec.rows = {Cells({2, 2, 2}), Cells({2, 1, 2}), Cells({2, 6, 2})};
  auto game = WriteGame(dir, spec);
  fs::copy_file(picture, dir / spec.sheet, fs::copy_options::overwrite_existing);
  return game;
}

std::string Bytes(const fs::path& p) { return ReadText(p); }

}  // namespace

TEST(PictureFaults, HostilePicturesFailQuicklyWithTheirNameAndWhy) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    const std::string path = Damaged(h.name).string();
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    lv::Result<lv::Surface> read = lv::ReadPicture(path);
    EXPECT_FALSE(read) << "loaded";
    const std::string what = read.ErrorText();
    EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(h.says), std::string::npos) << what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the decoders print nothing
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  }
}

TEST(PictureFaults, AGameWhoseSheetIsHostileLoadsNothing) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    TempDir home, games;
    WriteDefaultSettings(home.path);
    auto game = GameWithSheet(games.path, Damaged(h.name));
    auto r = RunHeadless(home.path, {"--frames", "5", game.string()}, "100 Space\n101\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace.size(), 5u);
    EXPECT_EQ(r.trace[0]["loaded"].Int(), 0);
    EXPECT_NE(r.err.find(h.says), std::string::npos) << r.err;
    EXPECT_EQ(OurLines(r.err), 1) << r.err;
    EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
  }
}

// --check as its own process: each refusal is an error line naming the
// sheet, the status is 1, and neither time nor memory runs away.
TEST(PictureFaults, CheckReportsHostileSheetsAsErrorsInBoundedTimeAndMemory) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    TempDir dir;
    auto game = GameWithSheet(dir / "g", Damaged(h.name));
    const std::string sheet = (dir / "g" / ("sheet" + fs::path(h.name).extension().string())).string();
    ProcessRun r = RunPlayerProcess({"--check", game.string()}, dir.path);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(sheet + ": error: " + h.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libpng"), std::string::npos) << r.out;
    EXPECT_LT(r.seconds, 1.0);
    EXPECT_LT(r.peakKb, 300L * 1024);
  }
}

// Each decoder checks the size it reads itself, should the header check
// before it ever disagree with the decoder's own reading.
TEST(PictureFaults, TheDecodersRefuseALargeSizeThemselves) {
  const std::string jpeg = Bytes(Damaged("jpeg-fill-byte-30000.jpg"));
  const std::string png = Bytes(Damaged("png-claims-30000.png"));
  EXPECT_EQ(lv::DecodeJpeg(jpeg, "x.jpg").ErrorText(), "x.jpg: picture too large (30000 x 30000; at most 67108864 pixels)");
  EXPECT_EQ(lv::DecodePng(png, "x.png").ErrorText(), "x.png: picture too large (30000 x 30000; at most 67108864 pixels)");
}

// A picture the decoder gets past with a warning loads, and the warning
// stays off stderr.
TEST(PictureFaults, DecoderWarningsStayOffStderr) {
  testing::internal::CaptureStderr();
  lv::Surface s = lv::ReadPicture(Damaged("png-text-bad-crc.png").string()).value();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.Width(), 16);
  EXPECT_EQ(s.Height(), 16);
}

// Anything past the bound on a picture's bytes is refused unread.
TEST(PictureFaults, APictureFileOverTheBoundIsRefused) {
  TempDir dir;
  const fs::path big = dir / "big.bmp";
  {
    std::string head = Bytes(DataDir() / "content/pictures/bmp/g/pal8.bmp");
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(lv::kPictureLimit) + 1), 0);  // sparse: no disk used
    ::close(fd);
  }
  EXPECT_EQ(lv::ReadPicture(big.string()).ErrorText(), big.string() + ": picture file too large (over 64 MB)");
}

namespace {

// A 1-bit BMP of the given size, all of it the palette's second colour
// (small on disk whatever its size in pixels).
std::string OneBitBmp(int32_t w, int32_t h) {
  const uint32_t stride = (static_cast<uint32_t>(w) + 31) / 32 * 4;
  const uint32_t offset = 14 + 40 + 8, size = offset + stride * static_cast<uint32_t>(h);
  std::string b;
  auto u16 = [&](uint32_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  u32(size), u32(0), u32(offset);
  u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(1), u32(0), u32(0), u32(0),
      u32(0), u32(2), u32(0);
  u32(0), u32(0x00204060);  // black, then blue 0x60, green 0x40, red 0x20
  b.append(static_cast<size_t>(stride) * h, static_cast<char>(0xFF));
  return b;
}

}  // namespace

// The bound is 2^26 pixels: a sheet past 2^24 loads (4200 x 4100 did before
// the bound was once lowered), one past 2^26 is refused before decoding.
TEST(PictureFaults, PicturesUpToTwoToTheTwentySixPixelsLoad) {
  TempDir dir;
  struct Case {
    int32_t w, h;
    bool loads;
  };
  for (const Case& c : {Case{4200, 4100, true}, Case{8193, 8192, false}}) {
    const fs::path p = dir / ("s" + std::to_string(c.w) + ".bmp");
    WriteText(p, OneBitBmp(c.w, c.h));
    lv::Result<lv::Surface> read = lv::ReadPicture(p.string());
    if (read) {
      const lv::Surface& s = read.value();
      EXPECT_TRUE(c.loads) << c.w;
      EXPECT_EQ(s.Width(), c.w);
      EXPECT_EQ(s.Height(), c.h);
      EXPECT_EQ(s.Get(c.w - 1, c.h - 1), lv::Rgb(0x20, 0x40, 0x60));
    } else {
      EXPECT_FALSE(c.loads) << read.ErrorText();
      EXPECT_EQ(read.ErrorText(), p.string() + ": picture too large (8193 x 8192; at most 67108864 pixels)");
    }
  }
}

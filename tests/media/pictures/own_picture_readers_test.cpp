// SPDX-License-Identifier: MIT
// Our own BMP and PNG readers (the browser build's) against the desktop's
// decoders, pixel for pixel, on every picture of the test data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "media/pictures/bmp_reader.h"
#include "media/pictures/picture_codecs.h"
#include "media/pictures/png_reader.h"
#include "support/paths.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// The extension is matched with its dot and its case. Directory order is unspecified, so sorting
// keeps failures in the same order from run to run. A missing folder throws.
std::vector<fs::path> Files(const std::string& sub, const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(lvtest::TestDataDir()) / "content/pictures" / sub))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Turns a Result into an optional so that the outcomes of two decoders can be held side by side;
// `why` is written only on failure.
template <typename F>
std::optional<Surface> Try(F&& f, std::string& why) {
  Result<Surface> read = f();
  if (read) return std::move(read.value());
  why = read.problem().Line();
  return std::nullopt;
}

// The first differing pixel, or empty.
std::string Difference(const Surface& a, const Surface& b) {
  // The sizes must match first, because the loop below reads b by the width and height of a.
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return "size " + std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " vs " +
           std::to_string(b.Width()) + "x" + std::to_string(b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Get(x, y) != b.Get(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.Get(x, y)) +
               " vs " + std::to_string(b.Get(x, y));
  return {};
}

// The output buffer is `limit` bytes long, and uncompress sets `size` to the number of bytes it
// wrote.
Result<std::string> ZlibInflate(std::string_view in, size_t limit) {
  std::string out(limit, '\0');
  uLongf size = static_cast<uLongf>(limit);
  int r = uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                     static_cast<uLong>(in.size()));
  // Z_BUF_ERROR means that the data did not fit in the buffer. It passes here, so a stream longer
  // than `limit` yields its first `limit` bytes.
  if (r != Z_OK && r != Z_BUF_ERROR) return ContentProblem("damaged compressed data");
  out.resize(size);
  return out;
}

// Every picture the desktop decodes, ours decodes to the same pixels.
void CompareAll(const std::string& sub, const std::string& ext,
                Result<Surface> (*desktop)(std::string_view, const std::string&),
                Result<Surface> (*ours)(std::string_view, const std::string&)) {
  auto files = Files(sub, ext);
  // Without this an empty folder would pass with nothing compared.
  ASSERT_FALSE(files.empty());
  int compared = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    std::string bytes = ReadFilePrefix(f, kPictureLimit).value().bytes;
    std::string whyDesktop, whyOurs;
    auto want = Try([&] { return desktop(bytes, f.string()); }, whyDesktop);
    auto got = Try([&] { return ours(bytes, f.string()); }, whyOurs);
    // A file the desktop refuses puts no demand on ours, whether ours reads it or not.
    if (!want) continue;
    ++compared;
    ASSERT_TRUE(got.has_value()) << "ours refused what the desktop reads: " << whyOurs;
    EXPECT_EQ(Difference(*want, *got), "");
  }
  // Fails if the desktop refused every file, since the loop would then have checked no pixels.
  EXPECT_GT(compared, 0);
}

// CompareAll takes plain function pointers with two parameters, so the inflate function is bound
// here.
Result<Surface> OurPng(std::string_view b, const std::string& p) { return ReadPng(b, p, ZlibInflate); }

TEST(OwnPictureReaders, BmpMatchesTheDesktopDecoderOnEveryGoodAndQuestionableFile) {
  CompareAll("bmp/g", ".bmp", DecodeBmp, ReadBmp);
  CompareAll("bmp/q", ".bmp", DecodeBmp, ReadBmp);
}

// Damaged files: how much of a broken RLE run is shown is no contract; ours
// refuses with the file's name, or gives a picture of the header's size.
TEST(OwnPictureReaders, BmpDamagedFilesAreRefusedByNameOrReadAtTheirSize) {
  for (const auto& f : Files("bmp/b", ".bmp")) {
    SCOPED_TRACE(f.string());
    std::string bytes = ReadFilePrefix(f, kPictureLimit).value().bytes;
    std::string why, whyDesktop;
    auto got = Try([&] { return ReadBmp(bytes, f.string()); }, why);
    auto want = Try([&] { return DecodeBmp(bytes, f.string()); }, whyDesktop);
    if (!got) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(why.rfind(f.string() + ": ", 0), 0u) << why;
    } else if (want) {
      EXPECT_EQ(got->Width(), want->Width());
      EXPECT_EQ(got->Height(), want->Height());
    }
  }
}

TEST(OwnPictureReaders, PngMatchesTheDesktopDecoderOnEveryKind) { CompareAll("png", ".png", DecodePng, OurPng); }

TEST(OwnPictureReaders, DamagedPngIsAFailureNamingTheFile) {
  std::string bytes = ReadFilePrefix(fs::path(lvtest::TestDataDir()) / "content/pictures/png/rgb8.png", kPictureLimit).value().bytes;
  // The cuts end right after the 8-byte signature, inside the IHDR chunk (its data runs from byte
  // 16 to 28), and halfway through the file.
  for (size_t cut : {size_t{8}, size_t{20}, bytes.size() / 2}) {
    std::string why;
    auto got = Try([&] { return ReadPng(std::string_view(bytes).substr(0, cut), "x.png", ZlibInflate); }, why);
    EXPECT_FALSE(got.has_value()) << cut;
    EXPECT_EQ(why.rfind("x.png: ", 0), 0u) << why;
  }
}

}  // namespace
}  // namespace lv

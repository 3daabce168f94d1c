// SPDX-License-Identifier: MIT
// Bounded reading of files that strangers name: only regular files, never a
// blocking open, never more than the bound in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "base/files.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("lv_files_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(ReadFilePrefix, ReadsUpToTheBoundAndSaysWhenThereIsMore) {
  fs::path d = TempDir();
  Put(d / "f", "abcdefgh");
  struct Case {
    size_t limit;
    std::string bytes;
    bool truncated;
  };
  for (const Case& k : {Case{100, "abcdefgh", false}, Case{8, "abcdefgh", false}, Case{3, "abc", true},
                        Case{0, "", true}}) {
    lv::FilePrefix got = lv::ReadFilePrefix(d / "f", k.limit).value();
    EXPECT_EQ(got.bytes, k.bytes) << k.limit;
    EXPECT_EQ(got.truncated, k.truncated) << k.limit;
  }
  Put(d / "empty", "");
  EXPECT_EQ(lv::ReadFilePrefix(d / "empty", 10).value().bytes, "");
  fs::create_symlink(d / "f", d / "link");
  EXPECT_EQ(lv::ReadFilePrefix(d / "link", 10).value().bytes, "abcdefgh");
  fs::remove_all(d);
}

TEST(ReadFilePrefix, ProcFilesThatStatAsEmptyAreReadAsFarAsTheBound) {
  lv::FilePrefix got = lv::ReadFilePrefix("/proc/self/status", 1 << 20).value();
  EXPECT_NE(got.bytes.find("Name:"), std::string::npos);
  EXPECT_FALSE(got.truncated);
  EXPECT_EQ(lv::ReadFilePrefix("/proc/self/status", 5).value().bytes.size(), 5u);
}

TEST(ReadFilePrefix, RefusesWhatIsNotARegularFileWithTheReasonAndWithoutBlocking) {
  fs::path d = TempDir();
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  fs::create_directory(d / "dir");
  struct Case {
    fs::path path;
    std::string reason;
  };
  auto start = std::chrono::steady_clock::now();
  for (const Case& k : {Case{d / "fifo", "not a regular file"}, Case{"/dev/zero", "not a regular file"},
                        Case{d / "dir", "is a folder"}, Case{d / "missing", "No such file or directory"}}) {
    lv::Result<lv::FilePrefix> read = lv::ReadFilePrefix(k.path, 1 << 20);
    ASSERT_FALSE(read) << k.path << " was read";
    const std::string what = read.problem().Line();
    EXPECT_EQ(what.rfind(k.path.string() + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(k.reason), std::string::npos) << what;
    EXPECT_FALSE(read.problem().opened) << what;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  fs::remove_all(d);
}

TEST(ReadFilePrefix, AReadErrorIsAProblemNotAnAbort) {
  // /proc/self/mem opens but every read at offset 0 fails (EIO).
  lv::Result<lv::FilePrefix> read = lv::ReadFilePrefix("/proc/self/mem", 1 << 20);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.problem().opened);
  EXPECT_EQ(read.problem().error, EIO);
}

// Whatever stands at the temporary name is replaced, never written
// through; a folder there stops the write with its name. The temporary name
// stays short whatever the target's.
using lv::ReadFilePrefix;

TEST(WriteFileAtomic, NeverWritesThroughWhatStandsAtTheTemporaryName) {
  fs::path d = TempDir();
  const fs::path target = d / "t.sav";
  const fs::path tmp = lv::TemporaryFor(target);
  EXPECT_EQ(tmp.parent_path(), d);
  EXPECT_LE(tmp.filename().string().size(), 24u);
  EXPECT_EQ(lv::TemporaryFor(target), tmp) << "one fixed name per target";
  EXPECT_NE(lv::TemporaryFor(d / "u.sav"), tmp);

  Put(d / "outside", "kept");
  fs::create_symlink(d / "outside", tmp);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "new"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "new");
  EXPECT_EQ(ReadFilePrefix(d / "outside", 100).value().bytes, "kept");
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));

  fs::create_symlink("/nonexistent/dangling", tmp);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "again"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "again");

  ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "fifo gone"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "fifo gone");

  fs::create_directory(tmp);
  const lv::Status refused = lv::WriteFileAtomic(target, "never");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.problem().path, tmp.string());
  EXPECT_EQ(refused.problem().error, EEXIST);
  EXPECT_EQ(refused.problem().Line(), tmp.string() + ": " + std::strerror(EEXIST));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "fifo gone");
  EXPECT_TRUE(fs::is_directory(tmp));

  const fs::path longest = d / (std::string(251, 'a') + ".sav");
  EXPECT_TRUE(lv::WriteFileAtomic(longest, "long"));
  EXPECT_EQ(ReadFilePrefix(longest, 100).value().bytes, "long");
  fs::remove_all(d);
}

TEST(BoundedFile, ReadsInPiecesUpToTheBound) {
  fs::path d = TempDir();
  Put(d / "f", "0123456789");
  auto opened = lv::BoundedFile::Open(d / "f", 7);
  ASSERT_TRUE(opened) << opened.ErrorText();
  lv::BoundedFile& f = *opened.value();
  std::string got;
  EXPECT_EQ(f.ReadInto(got, 3).value(), 3u);
  EXPECT_EQ(f.ReadInto(got, 3).value(), 3u);
  EXPECT_FALSE(f.Truncated().value()) << "the bound is not reached yet";
  EXPECT_EQ(f.ReadInto(got, 3).value(), 1u);
  EXPECT_EQ(f.ReadInto(got, 3).value(), 0u);
  EXPECT_EQ(got, "0123456");
  EXPECT_TRUE(f.Truncated().value());
  auto wholeOpened = lv::BoundedFile::Open(d / "f", 10);
  ASSERT_TRUE(wholeOpened) << wholeOpened.ErrorText();
  lv::BoundedFile& whole = *wholeOpened.value();
  std::string all;
  while (whole.ReadInto(all, 4).value() > 0) {
  }
  EXPECT_EQ(all, "0123456789");
  EXPECT_FALSE(whole.Truncated().value());
  fs::remove_all(d);
}

}  // namespace

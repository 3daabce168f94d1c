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
#include <functional>

#include <gtest/gtest.h>

#include "base/failure.h"
#include "base/files.h"

namespace {

namespace fs = std::filesystem;

// Exercises bounded reads and atomic writes against real files, links, FIFOs and folders built in
// a scratch directory. ReadFilePrefix is both a subject here and the means by which the write
// tests look at what landed on disk. The directory is named by the process id, so each call of
// TempDir in one process gives the same path. The tests that use it therefore remove their tree at
// the end: a leftover link or FIFO would make a later create_symlink or mkfifo fail because the
// name is taken.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("lv_files_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the bytes are on disk before the next line reads them.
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
  // A limit equal to the size, 8 of 8, is not a truncation, and a limit of 0 returns no bytes yet
  // still reports that there are more. The number of bytes returned therefore cannot decide the
  // flag by itself.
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

// Files in /proc report a size of 0, so a reader that relied on the size would return nothing
// here. The content has to come from reading on until the end or the bound.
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
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
  // open would hang the test. The time limit at the end catches a wait that does finish.
  auto start = std::chrono::steady_clock::now();
  for (const Case& k : {Case{d / "fifo", "not a regular file"}, Case{"/dev/zero", "not a regular file"},
                        Case{d / "dir", "is a folder"}, Case{d / "missing", "No such file or directory"}}) {
    lv::Result<lv::FilePrefix> read = lv::ReadFilePrefix(k.path, 1 << 20);
    ASSERT_FALSE(read) << k.path << " was read";
    const std::string what = read.problem().Line();
    // rfind with position 0 can match only at the start, so a result of 0 means that the line
    // begins with the path.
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
  // The open succeeded and the read failed, so opened is true, unlike in the refusals above. The
  // flag lets a caller tell the two situations apart.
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
  // The temporary name is fixed, so something can stand there beforehand. Opening it for writing
  // would follow this link and overwrite "outside".
  fs::create_symlink(d / "outside", tmp);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "new"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "new");
  EXPECT_EQ(ReadFilePrefix(d / "outside", 100).value().bytes, "kept");
  // symlink_status looks at the name itself. A plain exists would follow a link and report a
  // dangling one as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));

  // A dangling link looks absent to a check that follows links, yet the name is taken and an
  // exclusive create would fail on it.
  fs::create_symlink("/nonexistent/dangling", tmp);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "again"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "again");

  // mkfifo succeeds only when the name is free, so this also shows that the previous write left
  // nothing there.
  ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);
  EXPECT_TRUE(lv::WriteFileAtomic(target, "fifo gone"));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "fifo gone");

  // Unlike the links and the FIFO, a folder is not cleared away. The problem names the temporary
  // path, not the target, and the target keeps the text of the last write that succeeded.
  fs::create_directory(tmp);
  const lv::Status refused = lv::WriteFileAtomic(target, "never");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.problem().path, tmp.string());
  EXPECT_EQ(refused.problem().error, EEXIST);
  EXPECT_EQ(refused.problem().Line(), tmp.string() + ": " + std::strerror(EEXIST));
  EXPECT_EQ(ReadFilePrefix(target, 100).value().bytes, "fifo gone");
  EXPECT_TRUE(fs::is_directory(tmp));

  // 251 letters and ".sav" make 255 bytes, the longest file name common Linux file systems take. A
  // temporary name formed by adding to the target's would be too long to create.
  const fs::path longest = d / (std::string(251, 'a') + ".sav");
  EXPECT_TRUE(lv::WriteFileAtomic(longest, "long"));
  EXPECT_EQ(ReadFilePrefix(longest, 100).value().bytes, "long");
  fs::remove_all(d);
}

// A link at the name written stays a link: what it leads to is replaced,
// beside itself; a target that cannot be written fails the write naming the
// link and its target, and nothing is replaced or left behind.
TEST(WriteFileAtomic, WritesThroughTheUsersLinksAndKeepsThem) {
  // This test works in a subfolder and clears it first, so links left by a test that stopped early
  // cannot make the creates below fail.
  const fs::path d = TempDir() / "links";
  fs::remove_all(d);
  const fs::path home = d / "home", elsewhere = d / "elsewhere";
  fs::create_directories(home);
  fs::create_directories(elsewhere);
  Put(d / "plain", "a file, no folder");
  struct Case {
    const char* name;
    std::function<void(const fs::path& link)> make;
    std::string target;  // relative to d; written there, or empty when refused
    int error;           // when refused: the system's reason, or 0 for ours
  } cases[] = {
      {"Absolute", [&](const fs::path& l) { Put(elsewhere / "a", "old"); fs::create_symlink(elsewhere / "a", l); },
       "elsewhere/a", 0},
      {"Relative", [&](const fs::path& l) { Put(elsewhere / "b", "old"); fs::create_symlink("../elsewhere/b", l); },
       "elsewhere/b", 0},
      {"Chain",
       [&](const fs::path& l) {
         Put(elsewhere / "c", "old");
         // This second hop is relative to the folder that holds to-c, not to the folder of the
         // first link: home/Chain leads to elsewhere/to-c, and that leads to elsewhere/c.
         fs::create_symlink("c", elsewhere / "to-c");
         fs::create_symlink(elsewhere / "to-c", l);
       },
       "elsewhere/c", 0},
      {"DanglingIntoAFolder", [&](const fs::path& l) { fs::create_symlink(elsewhere / "new", l); }, "elsewhere/new",
       0},
      {"DanglingIntoNoFolder", [&](const fs::path& l) { fs::create_symlink(d / "none" / "new", l); }, "", ENOENT},
      {"IntoAFileAsFolder", [&](const fs::path& l) { fs::create_symlink(d / "plain" / "new", l); }, "", ENOTDIR},
      // What a link leads to is replaced only when it is a file (a FIFO
      // stands for /dev/null here).
      {"IntoAFifo",
       [&](const fs::path& l) {
         ASSERT_EQ(::mkfifo((elsewhere / "fifo").c_str(), 0600), 0);
         fs::create_symlink(elsewhere / "fifo", l);
       },
       "", 0},
      {"IntoAFolder", [&](const fs::path& l) { fs::create_symlink(elsewhere, l); }, "", 0},
      {"Loop",
       [&](const fs::path& l) {
         // A link may be made before its target exists. The next line points the target back at
         // the link, so resolving either name never ends and the system reports ELOOP.
         fs::create_symlink(home / "loop-b", l);
         fs::create_symlink(l, home / "loop-b");
       },
       "", ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = home / c.name;
    c.make(link);
    // The text of the link is kept for comparison, so a write that put a different link to the
    // same file in its place would show as well.
    const fs::path before = fs::read_symlink(link);
    const lv::Status written = lv::WriteFileAtomic(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), before);
    if (!c.target.empty()) {
      ASSERT_TRUE(written) << written.ErrorText();
      EXPECT_EQ(ReadFilePrefix(d / c.target, 100).value().bytes, "new");
      // equivalent compares the files themselves, not the spelling of their paths, so it does not
      // matter in what form WriteTarget returns a relative or chained link.
      EXPECT_TRUE(fs::equivalent(lv::WriteTarget(link).value(), d / c.target));
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.problem().path, link.string());
      EXPECT_EQ(written.problem().error, c.error) << written.ErrorText();
    }
  }
  // The temporary files were made beside the targets, and none is left.
  for (const fs::path& folder : {home, elsewhere, d})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().rfind(".tmp-", 0), std::string::npos) << e.path();
  // The refusal has to come before anything is renamed into place, or a regular file would now
  // stand where the FIFO was.
  EXPECT_TRUE(fs::is_fifo(elsewhere / "fifo"));
  EXPECT_EQ(lv::WriteFileAtomic(home / "IntoAFifo", "x").ErrorText(),
            (home / "IntoAFifo").string() + ": its link's target " + (elsewhere / "fifo").string() +
                " is not a regular file");
  const lv::Status refused = lv::WriteFileAtomic(home / "DanglingIntoNoFolder", "x");
  EXPECT_EQ(refused.ErrorText(), (home / "DanglingIntoNoFolder").string() + ": its link's target " +
                                     (d / "none" / "new").string() + " cannot be written: " +
                                     std::strerror(ENOENT));

  // A link that another user made, in a folder not theirs, leads no write
  // anywhere (only root can give a link away to test it).
  if (::geteuid() == 0) {
    Put(elsewhere / "theirs", "kept");
    fs::create_symlink(elsewhere / "theirs", home / "planted");
    // lchown changes the owner of the link itself, where chown would follow it and change the
    // target.
    ASSERT_EQ(::lchown((home / "planted").c_str(), 65534, 65534), 0);
    const lv::Status planted = lv::WriteFileAtomic(home / "planted", "new");
    ASSERT_FALSE(planted);
    EXPECT_NE(planted.ErrorText().find("a link that another user made"), std::string::npos) << planted.ErrorText();
    EXPECT_EQ(ReadFilePrefix(elsewhere / "theirs", 100).value().bytes, "kept");
    EXPECT_TRUE(fs::is_symlink(home / "planted"));
    // In that user's own folder, their link is as good as the folder.
    const fs::path theirs = d / "their-home";
    fs::create_directories(theirs);
    fs::create_symlink(elsewhere / "theirs", theirs / "config.dat");
    ASSERT_EQ(::lchown((theirs / "config.dat").c_str(), 65534, 65534), 0);
    // The folder's owner makes the difference from the planted link: there the link and its folder
    // belong to different users, here to the same one, and the write goes through.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(lv::WriteFileAtomic(theirs / "config.dat", "new"));
    EXPECT_EQ(ReadFilePrefix(elsewhere / "theirs", 100).value().bytes, "new");
  }
  fs::remove_all(d);
}

TEST(BoundedFile, ReadsInPiecesUpToTheBound) {
  fs::path d = TempDir();
  Put(d / "f", "0123456789");
  auto opened = lv::BoundedFile::Open(d / "f", 7);
  ASSERT_TRUE(opened) << opened.ErrorText();
  lv::BoundedFile& f = *opened.value();
  std::string got;
  // ReadInto appends to the string and returns how much it added. With a bound of 7, requests for
  // 3 bytes give 3, 3, 1 and then 0, although the file holds ten.
  EXPECT_EQ(f.ReadInto(got, 3).value(), 3u);
  EXPECT_EQ(f.ReadInto(got, 3).value(), 3u);
  EXPECT_FALSE(f.Truncated().value()) << "the bound is not reached yet";
  EXPECT_EQ(f.ReadInto(got, 3).value(), 1u);
  EXPECT_EQ(f.ReadInto(got, 3).value(), 0u);
  EXPECT_EQ(got, "0123456");
  // A return of 0 can mean the bound or the end of the file, and Truncated tells which: here three
  // bytes remain.
  EXPECT_TRUE(f.Truncated().value());
  auto wholeOpened = lv::BoundedFile::Open(d / "f", 10);
  ASSERT_TRUE(wholeOpened) << wholeOpened.ErrorText();
  lv::BoundedFile& whole = *wholeOpened.value();
  std::string all;
  // The bound equals the size, so the reads give 4, 4 and 2 bytes, and the 0 after them ends the
  // loop.
  while (whole.ReadInto(all, 4).value() > 0) {
  }
  EXPECT_EQ(all, "0123456789");
  EXPECT_FALSE(whole.Truncated().value());
  fs::remove_all(d);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The view buffer's spill file: in the temporary folder $TMPDIR names,
// records read back as written (compressed or not), space freed used
// again; where no file can be used, or it cannot grow, Put says so with
// the reason, once, and refuses, so that the caller keeps the record.
#include "gfx/spill_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/report.h"
#include "support/session.h"

namespace {

// TMPDIR for the scope, restored after.
class TmpDirIs {
 public:
  explicit TmpDirIs(const std::string& dir) {
    if (const char* was = std::getenv("TMPDIR")) was_ = was;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpDirIs() {
    if (was_)
      setenv("TMPDIR", was_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> was_;
};

// Open files of this process that lie in `dir`, unlinked.
int UnlinkedFilesIn(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind(dir.string() + "/", 0) == 0 && target.find("(deleted)") != std::string::npos) ++n;
  }
  return n;
}

std::vector<uint32_t> Words(size_t n, bool noisy, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = noisy ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(i / 7 + seed);
  return w;
}

}  // namespace

TEST(SpillFile, RecordsReadBackFromAnUnlinkedFileInTmpdir) {
  lvtest::TempDir dir;
  TmpDirIs tmp(dir.path.string());
  EXPECT_EQ(lv::SpillFile::Folder(), dir.path.string());
  lv::SpillFile file;
  struct Case {
    size_t words;
    bool noisy;
  };
  const Case cases[] = {{1, false}, {65, false}, {4096, false}, {4096, true}, {4097, true}, {300, true}};
  std::vector<lv::SpillFile::Extent> at;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<uint32_t> w = Words(cases[i].words, cases[i].noisy, static_cast<uint32_t>(i));
    at.emplace_back();
    ASSERT_TRUE(file.Put(w.data(), static_cast<uint32_t>(w.size()), at.back())) << i;
    if (!cases[i].noisy && w.size() > 64) {
      EXPECT_LT(at.back().bytes, w.size()) << i << ": under a quarter of its size";
    }
  }
  EXPECT_EQ(UnlinkedFilesIn(dir.path), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "nothing is left to see";
  std::vector<uint32_t> got;
  for (size_t i = 0; i < std::size(cases); ++i) {
    file.Get(at[i], got);
    EXPECT_EQ(got, Words(cases[i].words, cases[i].noisy, static_cast<uint32_t>(i))) << i;
  }
  // A freed extent takes the next record of its size.
  const uint64_t end = file.End();
  file.Free(at[3]);
  const std::vector<uint32_t> again = Words(4096, true, 99);
  lv::SpillFile::Extent e;
  ASSERT_TRUE(file.Put(again.data(), 4096, e));
  EXPECT_EQ(file.End(), end);
  file.Get(e, got);
  EXPECT_EQ(got, again);
}

TEST(SpillFile, NoTemporaryFileIsSaidOnceWithItsReason) {
  lv::SpillFile::SayNextRefusal();
  std::string lines;
  lv::ReportSink old = lv::SetReportSink([&](const std::string& t) { lines += t; });
  {
    TmpDirIs tmp("/nonexistent-leapvista-folder");
    const std::vector<uint32_t> w = Words(100, true, 1);
    lv::SpillFile a, b;
    lv::SpillFile::Extent e;
    EXPECT_FALSE(a.Put(w.data(), 100, e));
    EXPECT_FALSE(a.Put(w.data(), 100, e));
    EXPECT_FALSE(b.Put(w.data(), 100, e));
  }
  lv::SetReportSink(old);
  EXPECT_EQ(lines,
            "leapvista: the view buffer keeps its tiles in memory from now on: no temporary file in "
            "/nonexistent-leapvista-folder: No such file or directory\n");
}

// A folder that is full: the file may not grow past 64 KB. What was
// written reads back; the rest is refused.
TEST(SpillFile, AFullFolderRefusesTheRestAndKeepsWhatItHolds) {
  lvtest::TempDir dir;
  TmpDirIs tmp(dir.path.string());
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  small.rlim_cur = 64 * 1024;
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  lv::SpillFile::SayNextRefusal();
  std::string lines;
  lv::ReportSink old = lv::SetReportSink([&](const std::string& t) { lines += t; });
  lv::SpillFile file;
  std::vector<lv::SpillFile::Extent> kept;
  bool refused = false;
  for (uint32_t i = 0; i < 20 && !refused; ++i) {
    const std::vector<uint32_t> w = Words(4096, true, i);
    lv::SpillFile::Extent e;
    if (file.Put(w.data(), 4096, e))
      kept.push_back(e);
    else
      refused = true;
  }
  const std::vector<uint32_t> small1 = Words(10, false, 3);
  lv::SpillFile::Extent e;
  const bool later = file.Put(small1.data(), 10, e);
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldSignal);
  lv::SetReportSink(old);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(later) << "refused from then on";
  EXPECT_EQ(kept.size(), 4u) << "four extents of 16 KB";
  std::vector<uint32_t> got;
  for (size_t i = 0; i < kept.size(); ++i) {
    file.Get(kept[i], got);
    EXPECT_EQ(got, Words(4096, true, static_cast<uint32_t>(i)));
  }
  EXPECT_EQ(lines, "leapvista: the view buffer keeps its tiles in memory from now on: its temporary file in " +
                       dir.path.string() + " cannot grow: File too large\n");
}

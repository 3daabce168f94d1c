// Damaged GIF pictures that once crashed the player, or made it allocate
// gigabytes, and files of other formats under a picture's name, are refused
// before the picture library decodes them; a game with one as its sheet
// loads nothing and the program runs on.
#include <gtest/gtest.h>

#include <chrono>

#include "base/failure.h"
#include "platform/picture.h"
#include "support/fixtures.h"
#include "support/session.h"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

const char* const kDamaged[] = {"bad-free-interlaced.gif", "bad-free-plain.gif", "huge-frame.gif",
                                "slow-frame.gif", "desync-frame.gif", "code-size-one.gif", "slow-gimp.gif", "huge-gimp.bmp",
                                "bad-free-local-table.gif"};

fs::path Damaged(const std::string& name) { return DataDir() / "reliability/pictures" / name; }

}  // namespace

TEST(PictureFaults, DamagedGifsFailQuicklyWithTheirName) {
  for (const char* name : kDamaged) {
    SCOPED_TRACE(name);
    auto t0 = std::chrono::steady_clock::now();
    try {
      lv::LoadPicture(Damaged(name).string());
      ADD_FAILURE() << "loaded";
    } catch (const lv::Failure& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  }
}

TEST(PictureFaults, AGameWhoseSheetIsADamagedGifLoadsNothing) {
  for (const char* name : kDamaged) {
    SCOPED_TRACE(name);
    TempDir home, games;
    WriteDefaultSettings(home.path);
    GameSpec spec;
    spec.sheet = "sheet.gif";
    spec.writeSheet = false;
    spec.rows = {Cells({2, 2, 2}), Cells({2, 1, 2}), Cells({2, 2, 2})};
    auto game = WriteGame(games.path, spec);
    fs::copy_file(Damaged(name), games / "sheet.gif");
    auto r = RunHeadless(home.path, {"--frames", "5", game.string()}, "100 Space\n101\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace.size(), 5u);
    EXPECT_EQ(r.trace[0]["loaded"].Int(), 0);
    EXPECT_NE(r.err.find("sheet.gif"), std::string::npos) << r.err;
  }
}

// SPDX-License-Identifier: MIT
#include <cstdio>
#include <memory>
#include <string>

#include "app/configure.h"
#include "app/open_folder.h"
#include "app/run_steps.h"
#include "base/report.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "desktop/file_dialog.h"
#include "desktop/soundfonts.h"

namespace lv {

// Fills the platform with sound, file dialogs and a window for a run that is not headless. It
// gathers the window's options from the command line, the program folder and callbacks into the
// game, then sets up audio and dialogs, and installs the window last. The callbacks keep
// references to the game and its platform, so both must outlive the installed back end.
int InstallDesktopBackEnd(const CommandLineOptions& o, Game& game, std::shared_ptr<InstanceServer> server,
                          const std::string& executablePath) {
  Platform& platform = game.platform;
  DesktopOptions desktop;
  desktop.scale = o.scale;
  desktop.fullscreen = o.fullscreen;
  desktop.screenshotDir = (game.env.home / "screenshots").string();
  desktop.stateFile = (game.env.home / "system" / "window.txt").string();
  desktop.padMappings = ReadPadMappings(game.env.home);
  desktop.instance = std::move(server);
  // A game opened in the middle of a recording would end its replay.
  if (o.input) desktop.refuseGames = "it is playing back a recording; open the game there once it has ended";
  desktop.onScreenshot = [&game](const std::string& dir, const Status& written, const std::string& line) {
    game.writeProblems.NoteLine(game.platform, dir, written, line);
  };
  const GameState& st = game.state;
  // Reads the state on each call instead of copying the keys now, so keys changed later are seen.
  desktop.gameKeys = [&st] {
    return GameKeySet{st.KeyJump, st.KeySpare, st.KeyLeft, st.KeyRight, st.KeyDown, st.KeyUp, st.KeyPause, st.KeySave};
  };
  SoundfontChoice soundfont = ChooseSoundfont(o.soundfont);
  // A run without a soundfont is always reported; a found one only with --verbose.
  if (soundfont.path.empty() || o.verbose) ReportLine(SoundfontLine(soundfont));
  platform.audio = MakeSdlAudio(soundfont.path);
  // Open starts in the folder of the game last opened, else in an
  // installed player's bundled games.
  auto openFolder =
      std::make_shared<OpenFolderMemory>(OpenFolderFile(game.env.home), InstalledGamesFolder(executablePath));
  // The dialogs' start folder and the wrapper share one memory object, so a folder just chosen is
  // where the next dialog can start.
  platform.dialogs = RememberOpenFolder(
      MakeDesktopDialogs([p = &platform](const std::string& line) { p->ReportProblem(line); },
                         [openFolder] { return openFolder->StartFolder(); }),
      openFolder, [&game](const std::string& file, const Status& written, const std::string& what) {
        game.writeProblems.Note(game.platform, file, written, what);
      });
  if (const Status installed = InstallDesktop(platform, desktop); !installed) {
    ReportLine("cannot open the window: " + installed.problem().Line() + " (try --headless)");
    return 1;
  }
  return 0;
}

}  // namespace lv

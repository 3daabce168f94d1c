// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/platform.h"

namespace lv {

// Where the open-file dialog starts: the folder of the game last chosen in
// it (kept in a file of our own beside the settings), else `fallback` (an
// installed player's games), else the dialog's own choice (empty).
class OpenFolderMemory {
 public:
  OpenFolderMemory(std::filesystem::path file, std::filesystem::path fallback);
  std::string StartFolder() const;
  // A file was chosen: its folder is remembered at once. A folder that
  // cannot be named on one line is not kept (and is no problem).
  Status Chosen(const std::string& path);
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_, fallback_;
};

std::filesystem::path OpenFolderFile(const std::filesystem::path& home);

// An installed player's bundled games (PREFIX/share/leapvista/games beside
// PREFIX/bin), a build tree's (games/ beside the executable, which names the
// source's), or empty.
std::filesystem::path InstalledGamesFolder(const std::string& executablePath);

// Wraps the dialogs so that each chosen file's folder is remembered;
// `onWrite` gets the memory file, how its write went and what a failure
// stops ("FILE: the folder ... is not kept").
using OpenFolderWritten = std::function<void(const std::string& file, const Status& written, const std::string& what)>;
std::unique_ptr<Dialogs> RememberOpenFolder(std::unique_ptr<Dialogs> inner, std::shared_ptr<OpenFolderMemory> memory,
                                            OpenFolderWritten onWrite);

}  // namespace lv

// SPDX-License-Identifier: MIT
#include "app/open_folder.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/home.h"

namespace lv {

namespace fs = std::filesystem;

OpenFolderMemory::OpenFolderMemory(fs::path file, fs::path fallback)
    : file_(std::move(file)), fallback_(std::move(fallback)) {}

std::string OpenFolderMemory::StartFolder() const {
  std::error_code ec;
  std::string text;
  if (fs::exists(fs::symlink_status(file_, ec))) {
    // Unreadable: as if none were kept.
    if (Result<FilePrefix> read = ReadFilePrefix(file_, 4096)) text = std::move(read.value().bytes);
  }
  if (size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
  // A folder since removed, or a line that is no absolute path, is passed over.
  if (!text.empty() && text[0] == '/' && fs::is_directory(text, ec)) return text;
  if (!fallback_.empty() && fs::is_directory(fallback_, ec)) return fallback_.string();
  return {};
}

Status OpenFolderMemory::Chosen(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty() || !folder.is_absolute()) return Ok();
  std::string line = folder.lexically_normal().string() + "\n";
  if (line.find('\n') != line.size() - 1) return Ok();  // a name holding a line break cannot be kept
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  return WriteFileAtomic(file_, line);
}

fs::path OpenFolderFile(const fs::path& h) { return home::OpenFolder(h); }

fs::path InstalledGamesFolder(const std::string& executablePath) {
  fs::path exeDir = fs::path(executablePath).parent_path();
  std::error_code ec;
  // A build tree (or a portable copy) keeps its system/ folder beside the
  // executable, and its games there too: a build names the source's games.
  if (fs::is_directory(home::System(exeDir), ec)) {
    fs::path games = fs::weakly_canonical(exeDir / "games", ec);
    return !ec && fs::is_directory(games, ec) ? games : fs::path();
  }
  fs::path games = (exeDir / ".." / "share" / "leapvista" / "games").lexically_normal();
  return fs::is_directory(games, ec) ? games : fs::path();
}

namespace {

class RememberingDialogs : public Dialogs {
 public:
  RememberingDialogs(std::unique_ptr<Dialogs> inner, std::shared_ptr<OpenFolderMemory> memory,
                     OpenFolderWritten onWrite)
      : inner_(std::move(inner)), memory_(std::move(memory)), onWrite_(std::move(onWrite)) {}
  std::string OpenFile(const std::string& title, const std::string& filterName,
                       const std::string& pattern) override {
    std::string path = inner_->OpenFile(title, filterName, pattern);
    if (!path.empty()) {
      const Status written = memory_->Chosen(path);
      if (onWrite_)
        onWrite_(memory_->File().string(), written,
                 memory_->File().string() + ": the folder of the game opened is not kept");
    }
    return path;
  }

 private:
  std::unique_ptr<Dialogs> inner_;
  std::shared_ptr<OpenFolderMemory> memory_;
  OpenFolderWritten onWrite_;
};

}  // namespace

std::unique_ptr<Dialogs> RememberOpenFolder(std::unique_ptr<Dialogs> inner, std::shared_ptr<OpenFolderMemory> memory,
                                            OpenFolderWritten onWrite) {
  return std::make_unique<RememberingDialogs>(std::move(inner), std::move(memory), std::move(onWrite));
}

}  // namespace lv

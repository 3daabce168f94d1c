// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace lv {

// Every rule about paths lives here: game files are written on Windows, so
// the paths inside them use "\" and any letter case, while the files lie on
// a case-sensitive Linux file system.

// "\" and "/" both separate folders in a game's paths.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A path in double quotes (as a command line may give it) loses its first
// and its last character, whatever the last one is.
std::string UnwrapQuotes(const std::string& path);

// The game's folder: the path up to and including the last separator that
// stands before its final character (the final character is not examined).
// Nullopt when there is none.
std::optional<std::string> GameFolderOf(const std::string& gameFile);

// Where a file that a game names lies on disk. The exact path wins when it
// exists; otherwise "\" counts as "/" and each folder level is looked up
// without regard to letter case (ASCII letters). When nothing matches, the
// path with "/" separators is returned, so that errors name it.
std::filesystem::path ResolveGameFile(const std::string& path);

// The save file's name for a title: the title followed by ".sav". Nullopt
// when the title cannot name a file inside the program's folder (it holds
// "/", "\", ":" or a NUL).
std::optional<std::string> SaveFileName(const std::string& title);

// A name that is hidden on Linux (begins with ".").
inline bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

}  // namespace lv

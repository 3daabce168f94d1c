#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lv {

// The whole file as bytes; nullopt when it cannot be opened or read (a
// missing file, a directory, no permission).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes a temporary file beside the target and renames it over the target,
// so a crash or a full disk leaves either the old file or the new one, never
// a truncated one. Returns an error text, or empty on success.
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lv

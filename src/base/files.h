#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lv {

// Bounds on the bytes read of each kind of file, well above any real file of
// its kind: a file from a stranger can name /dev/zero or a 2 GiB file.
inline constexpr size_t kGameFileLimit = size_t{16} << 20;
inline constexpr size_t kSettingsLimit = size_t{4} << 10;
inline constexpr size_t kSaveLimit = size_t{64} << 10;
inline constexpr size_t kWaveLimit = size_t{64} << 20;
inline constexpr size_t kTuneLimit = size_t{16} << 20;
inline constexpr size_t kPictureLimit = size_t{64} << 20;
inline constexpr size_t kScriptLimit = size_t{16} << 20;

struct FilePrefix {
  std::string bytes;       // at most the limit's worth
  bool truncated = false;  // the file holds more than that
};

// Reads at most `limit` bytes of a regular file (links to one are fine),
// opened without blocking so that a FIFO or a device cannot stall the
// player. A file that cannot be opened, is not a regular file, or fails to
// read is a Failure "PATH: REASON" (the system's reason).
FilePrefix ReadFilePrefix(const std::filesystem::path& path, size_t limit);

// The whole file as bytes; nullopt when it cannot be opened or read (a
// missing file, a directory, no permission).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes a temporary file beside the target and renames it over the target,
// so a crash or a full disk leaves either the old file or the new one, never
// a truncated one. Returns an error text, or empty on success.
std::string WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lv

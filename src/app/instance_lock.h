// SPDX-License-Identifier: MIT
#pragma once
#include <filesystem>
#include <string>

namespace lv {

// Single instance: an advisory lock on a regular file, held for the life of
// the process and released by the kernel when it dies.
class InstanceLock {
 public:
  enum class Result {
    Held,         // ours now
    Taken,        // another instance holds it
    NotAFile,     // a folder, FIFO or link stands at the path
    Unavailable,  // it cannot be created (a read-only folder): run without
  };
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { Release(); }
  Result Acquire(const std::filesystem::path& path);
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

std::filesystem::path InstanceLockPath(const std::filesystem::path& home);
// The one-line texts of a refused start.
std::string LockNotAFileText(const std::filesystem::path& path);
std::string AlreadyRunningText(const std::filesystem::path& path);

}  // namespace lv

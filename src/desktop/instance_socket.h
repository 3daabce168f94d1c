#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace lv {

// The running desktop player's mailbox for a second launch: a Unix stream
// socket in the program folder (mode 0600, peers of another user refused).
// A second launch that names a game passes its path here, and the running
// player opens it.
class InstanceServer {
 public:
  InstanceServer() = default;
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer();
  // Only the holder of the single-instance lock listens, so a socket left
  // by a killed player is replaced. Empty on success, else the reason.
  std::string Listen(const std::filesystem::path& folder);
  // The newest path passed since the last call, if any; never waits.
  std::optional<std::string> Poll();

 private:
  int dir_ = -1, fd_ = -1;
};

// Passes a game path to the player listening in the folder. Empty when it
// was handed over, else the reason.
std::string SendOpenRequest(const std::filesystem::path& folder, const std::string& gamePath);

// The socket's name in the program folder.
inline constexpr const char* kInstanceSocketName = "leapvista.sock";

}  // namespace lv

// SPDX-License-Identifier: MIT
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace lv {

// The running player's mailbox for second launches: a Unix stream socket in
// the program folder (mode 0600, peers of another user refused). A launch
// sends one request, ended by a NUL byte: "raise" (bring the window
// forward) or "open PATH" (open that game, and raise); the player answers
// "ok" or "no REASON", also ended by a NUL byte.
struct InstanceRequest {
  bool open = false;  // else: raise only
  std::string path;   // the game, for open
};

class InstanceServer {
 public:
  InstanceServer() = default;
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer();

  // Only the holder of the single-instance lock listens. A socket left by a
  // killed player is replaced, and so is a link planted at the name (a link
  // is never followed); a live socket, or a file that is not ours, is left
  // alone and this player takes no requests. `line` tells the player what
  // was found or why there is no socket; empty when all went as usual.
  struct Listened {
    bool listening = false;
    std::string line;
  };
  Listened Listen(const std::filesystem::path& folder);
  bool Listening() const { return fd_ >= 0; }

  // Takes the launches waiting, without ever blocking: at most kPassBudget
  // of work per call for all peers together, at most kMaxPeers at a time,
  // a message kept per peer as it arrives, a peer that has not sent a whole
  // request within kPeerTimeout (or sends too much) dropped. `answer` gets
  // each whole request and returns empty to accept it, else the reason it
  // is refused.
  using Answer = std::function<std::string(const InstanceRequest&)>;
  void Serve(const Answer& answer);

  static constexpr std::chrono::microseconds kPassBudget{200};
  static constexpr std::chrono::milliseconds kPeerTimeout{500};
  static constexpr size_t kMaxPeers = 8;

 private:
  struct Peer {
    int fd;
    std::string text;
    std::chrono::steady_clock::time_point since;
  };
  void Drop(size_t i);
  int dir_ = -1, fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;  // the socket's file, so that only ours is ever removed
  std::vector<Peer> peers_;
  size_t next_ = 0;  // the peer read first in the next pass, in turn
};

// Sends one request to the player listening in the folder and waits for its
// answer. While the socket is not there yet (a player still starting), or
// refuses connections (one replacing a dead player's socket), it tries again
// for up to `patience`, as long as `stillHeld` says the running player
// holds the lock. Fails with the reason (no file's) when the player did not
// accept. `lockFreed` is set when the player ended meanwhile.
Status SendInstanceRequest(const std::filesystem::path& folder, const InstanceRequest& request,
                           const std::function<bool()>& stillHeld, bool& lockFreed,
                           std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

// The reason a headless player gives: it takes nothing from launches (its
// run is a function of its seed and script).
inline constexpr const char* kNoGamesFromLaunches = "it takes no games from other launches";

// The socket's name in the program folder.
inline constexpr const char* kInstanceSocketName = "leapvista.sock";

}  // namespace lv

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

// The running player's mailbox for second launches: a Unix stream socket
// (mode 0600, peers of another user refused) in $XDG_RUNTIME_DIR/leapvista/
// when that is set, else in the program folder (InstanceSocketPath). A launch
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
  Listened Listen(const std::filesystem::path& home);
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
  std::string name_;  // the socket's name in dir_
  dev_t dev_ = 0;
  ino_t ino_ = 0;  // the socket's file, so that only ours is ever removed
  std::vector<Peer> peers_;
  size_t next_ = 0;  // the peer read first in the next pass, in turn
};

// Sends one request to the player of the program folder and waits for its
// answer. While the socket is not there yet (a player still starting), or
// refuses connections (one replacing a dead player's socket), it tries again
// for up to `patience`, as long as `stillHeld` says the running player
// holds the lock. Fails with the reason (no file's) when the player did not
// accept. `lockFreed` is set when the player ended meanwhile.
Status SendInstanceRequest(const std::filesystem::path& home, const InstanceRequest& request,
                           const std::function<bool()>& stillHeld, bool& lockFreed,
                           std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

// The reason a headless player gives: it takes nothing from launches (its
// run is a function of its seed and script).
inline constexpr const char* kNoGamesFromLaunches = "it takes no games from other launches";

// The reason the keys window of --configure gives, once it has come
// forward: the player would write its settings over the keys chosen there.
inline constexpr const char* kKeysWindowOpen = "its keys window is open: close it first";

// The socket's name in the program folder.
inline constexpr const char* kInstanceSocketName = "leapvista.sock";

// Where the socket of a program folder is: with $XDG_RUNTIME_DIR set (an
// absolute path), in its folder leapvista/, named by the program folder's
// device and inode ("DEV-INO.sock": every path to one folder finds it);
// else in the program folder, as kInstanceSocketName. The lock stays in
// the program folder whatever the environment: it is what keeps two
// players off one folder.
struct SocketPlace {
  std::filesystem::path folder;
  std::string name;
  bool runtime = false;  // in $XDG_RUNTIME_DIR/leapvista/
};
SocketPlace InstanceSocketPlace(const std::filesystem::path& home);
std::filesystem::path InstanceSocketPath(const std::filesystem::path& home);

// Why a path handed from one launch to another is no game file to open:
// empty when it opens for reading as a regular file, else the reason.
std::string WhyNoGameFile(const std::string& path);

}  // namespace lv

#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace vuro {

// One running copy of the application per user and display. The first copy holds a lock
// and listens on a local socket in the user's private runtime folder; a later launch finds
// the lock taken, tells the first "activate" and exits. Both sides check that the peer is
// the same user. Plain POSIX: the shell watches fd() in its event loop, and nothing here waits
// on a peer: a hand-over is read as its bytes arrive.
class SingleInstance {
 public:
  static constexpr std::string_view kActivate = "activate";

  // The socket of a display inside `folder` (the display's name made safe for a file name).
  static std::filesystem::path socketPath(const std::filesystem::path& folder, std::string_view display);

  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  SingleInstance(const SingleInstance&) = delete;

  enum class Claim { first, handedOver };
  // Becomes the first copy, or hands "activate" to the copy that is; a failure when neither
  // can be done (the folder is not ours, a peer of another user answers).
  Result<Claim> claim(const std::filesystem::path& socket);
  // Once first, a descriptor that reads as ready whenever a launch connects or a connected one
  // sends (the listening socket and its peers, gathered); -1 before.
  int fd() const { return m_events; }
  // Takes every waiting connection of the same user, reads what the connected ones have sent,
  // and calls `onActivate` for each one that said "activate". Never blocks: a peer that has not
  // finished is kept for the next call; past kMostPeers the oldest silent one is dropped.
  void acceptPending(const std::function<void()>& onActivate);

  static constexpr std::size_t kMostPeers = 16;

 private:
  static Result<void> handOver(const std::filesystem::path& socket);
  Result<void> listen(const std::filesystem::path& socket);

  struct Peer {
    int fd = -1;
    std::string received;
  };
  void drop(std::size_t index);

  int m_lock = -1;
  int m_listener = -1;
  int m_events = -1;
  std::vector<Peer> m_peers;  // oldest first
  std::filesystem::path m_socket;
};

}  // namespace vuro

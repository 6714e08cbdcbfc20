#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace vuro {

// One running copy of the application per user and display. The first copy holds a lock
// and listens on a local socket in the user's private runtime folder; a later launch finds
// the lock taken, tells the first "activate" and exits. Both sides check that the peer is
// the same user. Plain POSIX: the shell watches fd() in its event loop.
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
  // The listening socket once first; -1 before.
  int fd() const { return m_listener; }
  // Takes every waiting connection of the same user and calls `onActivate` for each one
  // that says "activate". Never blocks for long: a silent peer is dropped.
  void acceptPending(const std::function<void()>& onActivate);

 private:
  static Result<void> handOver(const std::filesystem::path& socket);
  Result<void> listen(const std::filesystem::path& socket);

  int m_lock = -1;
  int m_listener = -1;
  std::filesystem::path m_socket;
};

}  // namespace vuro

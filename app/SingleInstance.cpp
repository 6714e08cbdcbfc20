#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace vuro {
namespace {

constexpr int kAnswerMs = 500;
constexpr int kConnectTries = 20;  // the first copy may still be binding its socket

bool samePeer(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid();
}

Result<sockaddr_un> address(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket.native();
  if (text.size() >= sizeof address.sun_path) return Failure::system("the instance socket's path is too long");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

std::filesystem::path SingleInstance::socketPath(const std::filesystem::path& folder, std::string_view display) {
  std::string name = "instance-";
  for (char c : display) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
  return folder / name;
}

SingleInstance::~SingleInstance() {
  if (m_listener >= 0) {
    ::close(m_listener);
    std::error_code ignored;
    std::filesystem::remove(m_socket, ignored);
  }
  if (m_lock >= 0) ::close(m_lock);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : m_lock(std::exchange(other.m_lock, -1)),
      m_listener(std::exchange(other.m_listener, -1)),
      m_socket(std::move(other.m_socket)) {}

Result<SingleInstance::Claim> SingleInstance::claim(const std::filesystem::path& socket) {
  std::filesystem::path lockFile = socket;
  lockFile += ".lock";
  int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return Failure::system("cannot open the instance lock: " + std::string(std::strerror(errno)));
  struct stat info {};
  if (::fstat(lock, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(lock);
    return Failure::system("the instance lock belongs to someone else");
  }
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    auto told = handOver(socket);
    if (!told.ok()) return told.failure();
    return Claim::handedOver;
  }
  m_lock = lock;
  auto listening = listen(socket);
  if (!listening.ok()) return listening.failure();
  return Claim::first;
}

Result<void> SingleInstance::handOver(const std::filesystem::path& socket) {
  auto where = address(socket);
  if (!where.ok()) return where.failure();
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure::system("cannot make a socket: " + std::string(std::strerror(errno)));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&where.value()), sizeof(sockaddr_un)) == 0) {
      if (!samePeer(fd)) {
        ::close(fd);
        return Failure::system("the running copy belongs to another user");
      }
      std::string message = std::string(kActivate) + "\n";
      bool sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
      ::close(fd);
      if (sent) return {};
      return Failure::system("the running copy did not take the message");
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Failure::system("the running copy does not answer");
}

Result<void> SingleInstance::listen(const std::filesystem::path& socket) {
  auto where = address(socket);
  if (!where.ok()) return where.failure();
  // We hold the lock: whatever is left at the path is a dead copy's.
  ::unlink(socket.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failure::system("cannot make a socket: " + std::string(std::strerror(errno)));
  mode_t old = ::umask(0077);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&where.value()), sizeof(sockaddr_un));
  ::umask(old);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    std::string reason = std::strerror(errno);
    ::close(fd);
    return Failure::system("cannot listen for other launches: " + reason);
  }
  m_listener = fd;
  m_socket = socket;
  return {};
}

void SingleInstance::acceptPending(const std::function<void()>& onActivate) {
  if (m_listener < 0) return;
  for (;;) {
    int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    bool activate = false;
    if (samePeer(peer)) {
      pollfd wait{peer, POLLIN, 0};
      char buffer[32] = {};
      if (::poll(&wait, 1, kAnswerMs) == 1) {
        ssize_t got = ::recv(peer, buffer, sizeof buffer - 1, 0);
        activate = got > 0 && std::string_view(buffer, static_cast<std::size_t>(got)) == "activate\n";
      }
    }
    ::close(peer);
    if (activate) onActivate();
  }
}

}  // namespace vuro

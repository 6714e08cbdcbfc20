#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace vuro {
namespace {

// Longer than any hand-over: a peer that sends more is not one.
constexpr std::size_t kMostBytes = 32;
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
  // A display may be named by a whole socket path (WAYLAND_DISPLAY may be absolute), which would
  // not fit a socket address: such a name keeps its last part and a stable digest of the rest.
  constexpr std::size_t kLongestName = 32;
  std::string_view shown = display;
  bool digest = display.size() > kLongestName || display.find('/') != std::string_view::npos;
  if (digest) {
    shown = display.substr(display.find_last_of('/') + 1);
    if (shown.size() > kLongestName) shown = shown.substr(shown.size() - kLongestName);
  }
  std::string name = "instance-";
  for (char c : shown) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
  if (digest) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same name in every build
    for (unsigned char c : display) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    name += '-';
    name += hex;
  }
  return folder / name;
}

SingleInstance::~SingleInstance() {
  for (auto& peer : m_peers) ::close(peer.fd);
  if (m_events >= 0) ::close(m_events);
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
      m_events(std::exchange(other.m_events, -1)),
      m_peers(std::exchange(other.m_peers, {})),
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
  int events = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event wanted{};
  wanted.events = EPOLLIN;
  wanted.data.fd = fd;
  if (events < 0 || ::epoll_ctl(events, EPOLL_CTL_ADD, fd, &wanted) != 0) {
    std::string reason = std::strerror(errno);
    if (events >= 0) ::close(events);
    ::close(fd);
    ::unlink(socket.c_str());
    return Failure::system("cannot watch for other launches: " + reason);
  }
  m_listener = fd;
  m_events = events;
  m_socket = socket;
  return {};
}

void SingleInstance::drop(std::size_t index) {
  ::epoll_ctl(m_events, EPOLL_CTL_DEL, m_peers[index].fd, nullptr);
  ::close(m_peers[index].fd);
  m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(index));
}

void SingleInstance::acceptPending(const std::function<void()>& onActivate) {
  if (m_listener < 0) return;
  for (;;) {
    int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) break;
    epoll_event wanted{};
    wanted.events = EPOLLIN;
    wanted.data.fd = peer;
    if (!samePeer(peer) || ::epoll_ctl(m_events, EPOLL_CTL_ADD, peer, &wanted) != 0) {
      ::close(peer);
      continue;
    }
    m_peers.push_back({peer, {}});
    if (m_peers.size() > kMostPeers) drop(0);
  }
  int activations = 0;
  for (std::size_t i = 0; i < m_peers.size();) {
    Peer& peer = m_peers[i];
    bool done = false;
    for (;;) {
      char buffer[64];
      ssize_t got = ::recv(peer.fd, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        done = errno != EAGAIN && errno != EWOULDBLOCK;
        break;
      }
      if (got == 0) {
        done = true;
        break;
      }
      peer.received.append(buffer, static_cast<std::size_t>(got));
      if (peer.received.size() > kMostBytes || peer.received.find('\n') != std::string::npos) {
        done = true;
        break;
      }
    }
    if (!done) {
      ++i;
      continue;
    }
    if (peer.received == std::string(kActivate) + "\n") ++activations;
    drop(i);
  }
  for (int k = 0; k < activations; ++k) onActivate();
}

}  // namespace vuro

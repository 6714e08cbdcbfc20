#pragma once
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <utility>

namespace vuro {

// A backend's reading thread that polls its descriptors and wakeFd(): stop() makes wakeFd()
// readable and waits for the thread to return, so its owner may then close what it read.
class StoppableThread {
 public:
  StoppableThread() = default;
  ~StoppableThread() {
    stop();
    if (m_wake >= 0) ::close(m_wake);
  }
  StoppableThread(const StoppableThread&) = delete;
  StoppableThread& operator=(const StoppableThread&) = delete;

  // Makes the wake descriptor; false when the system gives none.
  bool open() {
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_wake >= 0;
  }
  int wakeFd() const { return m_wake; }
  template <class Body>
  void start(Body&& body) {
    m_thread = std::thread(std::forward<Body>(body));
  }
  void stop() {
    if (!m_thread.joinable()) return;
    std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    m_thread.join();
  }

 private:
  int m_wake = -1;
  std::thread m_thread;
};

}  // namespace vuro

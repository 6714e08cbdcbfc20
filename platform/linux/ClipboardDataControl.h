#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clipboard.h"

namespace vuro {

// The Wayland clipboard through the data-control protocol (wlroots compositors, KDE), which
// reads and takes the clipboard without the keyboard focus that the core protocol (and so
// Qt's clipboard under Wayland) needs. One connection with a thread of its own: it follows the
// selection and serves our content to whoever pastes it for as long as we own the clipboard.
// The caller's calls wait for the thread kTimeoutMs at most; reading another owner's data may
// take up to that per format.
class ClipboardDataControl final : public Clipboard {
 public:
  static constexpr int kTimeoutMs = 500;

  // `display` by name or path; empty: $WAYLAND_DISPLAY. Connects at the first use.
  explicit ClipboardDataControl(std::string display = {});
  ~ClipboardDataControl() override;

  // The compositor offers the protocol (asked once, at the first call).
  bool offered();

  ClipboardContent read() override;
  Result<void> write(ClipboardContent content) override;
  void clear() override;
  std::uint64_t changeCount() const override { return m_count.load(); }
  bool reachable() override { return offered(); }

  struct Session;  // the connection's state, the thread's own

 private:
  // Runs `job` on the thread and waits for it; false when the thread is not there or late.
  bool onThread(std::function<void(Session&)> job);
  bool connect();

  std::string m_display;
  std::atomic<std::uint64_t> m_count{0};
  std::mutex m_mutex;
  std::deque<std::function<void(Session&)>> m_jobs;
  std::unique_ptr<Session> m_session;
  bool m_tried = false;
  std::thread m_thread;
};

}  // namespace vuro

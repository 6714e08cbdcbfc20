#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Accessibility.h"

namespace vuro {

// The focused field through AT-SPI2, on a thread of its own that owns every AT-SPI call and
// dispatches the bus's messages; it starts with the first capture. Each call waits kCallTimeout at most and each capture
// kDeadline in all, so a hung application never holds dictation up.
// Trusted: the AT-SPI bus is enabled and the X server has XTest and XInput2.
// One at a time per process: AT-SPI keeps its connection in process-wide state.
class AccessibilityAtspi final : public Accessibility {
 public:
  static constexpr auto kCallTimeout = std::chrono::milliseconds(300);
  static constexpr auto kDeadline = std::chrono::milliseconds(1000);

  // `display` by name for the X checks; empty: $DISPLAY.
  explicit AccessibilityAtspi(std::string display = {});
  // Jobs still queued run with a reader that reads nothing.
  ~AccessibilityAtspi() override;

  bool trusted() override;
  void requestTrust() override;
  void read(std::function<void(FocusReader&)> job) override;

 private:
  struct Loop;
  void run();

  std::string m_display;
  int m_xReady = -1;  // XTest and XInput2 present: -1 not yet known
  std::mutex m_mutex;
  std::deque<std::function<void(FocusReader&)>> m_jobs;
  bool m_stopping = false;
  Loop* m_loop = nullptr;  // set by the thread before it takes jobs
  std::condition_variable m_started;
  std::thread m_thread;
};

}  // namespace vuro

#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/async/Executor.h"
#include "platform/Accessibility.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace vuro {

// The focused field through AT-SPI2, on a thread of its own that owns every AT-SPI call and
// dispatches the bus's messages; it starts with the first capture or reading of the trust.
// Each call waits kCallTimeout at most and each capture kDeadline in all, so a hung
// application never holds dictation up.
// Trusted: the AT-SPI bus is enabled and the X server has XTest and XInput2. The thread reads
// the bus's switch and follows its changes; trusted() never waits for it, a bus that is slow
// to answer holds up only that thread, and each change is announced on the executor.
// One at a time per process: AT-SPI keeps its connection in process-wide state.
class AccessibilityAtspi final : public Accessibility {
 public:
  static constexpr auto kCallTimeout = std::chrono::milliseconds(300);
  static constexpr auto kDeadline = std::chrono::milliseconds(1000);

  // `display` by name for the X checks; empty: $DISPLAY. The trust's changes are announced
  // on `executor`.
  explicit AccessibilityAtspi(Executor& executor, std::string display = {});
  // Under Wayland: no X server to ask, neither for the extensions nor for the active window
  // (the front application is the one whose frame is active); keys are read from the input
  // devices, so the trust asks `devicesReadable` in place of the extensions.
  static std::unique_ptr<AccessibilityAtspi> forWayland(Executor& executor, std::function<bool()> devicesReadable);
  // Jobs still queued run with a reader that reads nothing.
  ~AccessibilityAtspi() override;

  bool trusted() override;
  void requestTrust() override;
  std::string trustAdvice() override;
  void read(std::function<void(FocusReader&)> job) override;

 private:
  struct Loop;
  void run();
  // Starts the thread when it is not running yet; `lock` holds m_mutex.
  void start(std::unique_lock<std::mutex>& lock);
  // On the thread: reads the switch and the X extensions; keeps the answer.
  void readTrust(Loop& loop);
  void turnSwitchOn(Loop& loop);
  void keepTrust(bool trusted);
  static void switchChanged(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                            void* self);

  Executor& m_executor;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);  // for announcements still queued
  bool m_announced = false;  // the executor's: the last reading told to trustChanged
  std::string m_display;
  std::function<bool()> m_devicesReadable;  // set: a Wayland session
  std::mutex m_mutex;
  std::deque<std::function<void(FocusReader&)>> m_jobs;
  std::optional<bool> m_trusted;  // the last reading; none before the first
  bool m_trustAsked = false;      // a reading is wanted
  bool m_trustRequested = false;  // the switch is to be turned on first
  bool m_stopping = false;
  Loop* m_loop = nullptr;  // set by the thread before it takes jobs
  std::condition_variable m_started;
  std::thread m_thread;
};

}  // namespace vuro

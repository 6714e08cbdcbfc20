#pragma once
#include <atomic>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>

#include "core/async/Clock.h"
#include "core/async/Resumer.h"
#include "core/async/TimerHandle.h"

namespace vuro {

// Suspends the running task for a while on its executor's clock. Resumes with true when the
// time has passed, false as soon as the scope is asked to stop (or already was).
class [[nodiscard]] SleepFor {
 public:
  explicit SleepFor(Duration duration) noexcept : m_duration(duration) {}
  SleepFor(const SleepFor&) = delete;
  SleepFor& operator=(const SleepFor&) = delete;

  bool await_ready() const noexcept { return false; }
  template <detail::HasTaskContext P>
  bool await_suspend(std::coroutine_handle<P> self) {
    return suspend(Resumer(self));
  }
  bool await_resume() noexcept;

 private:
  struct State {
    std::atomic<bool> settled{false};
    bool elapsed = false;
    Resumer resumer;
  };
  // Runs inside request_stop(), maybe on another thread: it posts the resume, never resumes.
  struct OnStop {
    std::shared_ptr<State> state;
    void operator()() const;
  };
  bool suspend(Resumer resumer);

  Duration m_duration;
  std::shared_ptr<State> m_state;
  TimerHandle m_timer;
  std::optional<std::stop_callback<OnStop>> m_onStop;
};

inline SleepFor sleepFor(Duration duration) noexcept { return SleepFor(duration); }

}  // namespace vuro

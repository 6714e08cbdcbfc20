#pragma once
#include <memory>
#include <utility>

#include "core/async/Closure.h"

namespace vuro {

namespace detail {
// Shared by a handle and its executor's queue; an empty `fn` means ran or cancelled.
struct TimerState {
  Closure fn;
};
}  // namespace detail

// Owns one scheduled closure: cancelling, reassigning or destroying the handle cancels it (and
// frees what the closure captured), so a timer never outlives the object that armed it.
// Cancelling after the timer ran, or after its executor is gone, does nothing.
// Use it on the executor's thread only. detach() lets the timer run without a handle.
class [[nodiscard]] TimerHandle {
 public:
  TimerHandle() noexcept = default;
  TimerHandle(TimerHandle&& other) noexcept : m_state(std::move(other.m_state)) {}
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      m_state = std::move(other.m_state);
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { cancel(); }

  void cancel() noexcept {
    if (!m_state) return;
    auto state = std::move(m_state);
    Closure dropped = std::move(state->fn);
  }
  // True while the closure is scheduled: neither run nor cancelled.
  bool pending() const noexcept { return m_state && m_state->fn; }
  void detach() noexcept { m_state.reset(); }

 private:
  friend class TimerQueue;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : m_state(std::move(state)) {}
  std::shared_ptr<detail::TimerState> m_state;
};

}  // namespace vuro

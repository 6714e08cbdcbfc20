#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/Resumer.h"
#include "core/async/TaskContext.h"

namespace vuro {

// An answer that a callback gives later, awaited by a task: hand callback() to the backend,
// then co_await the Pending. The callback may come before the await, or never (the task then
// stays suspended until its scope destroys it).
template <class T>
class Pending {
 public:
  Pending() : m_state(std::make_shared<State>()) {}

  // Called on the task's executor thread; the task resumes through a posted closure. Only the
  // first answer counts: a backend that answers twice must not resume the task twice.
  std::function<void(T)> callback() const {
    return [state = m_state](T value) {
      if (state->answered) return;
      state->answered = true;
      state->value.emplace(std::move(value));
      if (state->waiting) {
        state->waiting = false;
        state->resumer.post();
      }
    };
  }

  bool await_ready() const noexcept { return m_state->value.has_value(); }
  template <detail::HasTaskContext P>
  void await_suspend(std::coroutine_handle<P> handle) {
    m_state->resumer = Resumer(handle);
    m_state->waiting = true;
  }
  T await_resume() { return std::move(*m_state->value); }

 private:
  struct State {
    std::optional<T> value;
    Resumer resumer;
    bool waiting = false;
    bool answered = false;
  };
  std::shared_ptr<State> m_state;
};

}  // namespace vuro

#pragma once
#include <cassert>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/Resumer.h"
#include "core/async/TaskContext.h"

namespace vuro {

// The outcome of a piece of work that any number of tasks may await, before or after it is
// known (a recording's setup: session control and finish both wait for it). Executor thread.
// The Completion outlives the tasks awaiting it (both belong to one owner).
template <class T>
class Completion {
  struct State {
    std::optional<T> value;
    std::vector<Resumer> waiters;
  };

 public:
  // Holds a plain pointer: a copy made bitwise (the co_await rule in Task.h) owns nothing twice.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    template <detail::HasTaskContext P>
    void await_suspend(std::coroutine_handle<P> handle) {
      state->waiters.emplace_back(handle);
    }
    T await_resume() { return *state->value; }
  };

  Completion() : m_state(std::make_shared<State>()) {}

  // Once; every waiter resumes through a posted closure.
  void set(T value) {
    assert(!m_state->value);
    m_state->value.emplace(std::move(value));
    auto waiters = std::move(m_state->waiters);
    for (auto& waiter : waiters) waiter.post();
  }
  bool done() const { return m_state->value.has_value(); }
  // Awaits the outcome and gives a copy of it.
  Awaiter wait() const { return Awaiter{m_state.get()}; }

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace vuro

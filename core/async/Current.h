#pragma once
#include <coroutine>
#include <stop_token>

#include "core/async/TaskContext.h"

namespace vuro {
class Executor;

namespace detail {
// Reads the running task's context without suspending.
template <class Get>
struct ContextRead {
  bool await_ready() const noexcept { return false; }
  template <HasTaskContext P>
  bool await_suspend(std::coroutine_handle<P> self) noexcept {
    m_context = self.promise().context();
    return false;
  }
  decltype(auto) await_resume() const noexcept { return Get{}(*m_context); }
  TaskContext* m_context = nullptr;
};
struct GetStopToken {
  std::stop_token operator()(const TaskContext& c) const noexcept { return c.stopToken; }
};
struct GetExecutor {
  Executor& operator()(const TaskContext& c) const noexcept { return *c.executor; }
};
}  // namespace detail

// `co_await currentStopToken()`: the stop token of the running task's scope (hand it to a
// worker job so it can give up early).
inline detail::ContextRead<detail::GetStopToken> currentStopToken() noexcept { return {}; }
// `co_await currentExecutor()`: the executor the running task resumes on.
inline detail::ContextRead<detail::GetExecutor> currentExecutor() noexcept { return {}; }

}  // namespace vuro

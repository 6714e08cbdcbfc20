#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/async/Executor.h"
#include "core/async/Resumer.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// Awaits `job()` run on a worker thread; the awaiting task resumes on its own executor with the
// job's value (or its exception). The job owns what it captures and never touches the frame:
// its result goes into shared state and the resume is posted. A stop request does not cut the
// job short (pass it the stop token to make it give up); the task still resumes with the result
// unless its scope has been destroyed, in which case the result is dropped. The job and the
// OnWorker are named locals (the co_await rule in Task.h).
template <class F>
class [[nodiscard]] OnWorker {
 public:
  using Value = std::invoke_result_t<F&>;
  static_assert(!std::is_reference_v<Value>, "a worker job returns a value");

  OnWorker(WorkerPool& pool, F job) : m_pool(pool), m_job(std::move(job)) {}

  bool await_ready() const noexcept { return false; }
  template <detail::HasTaskContext P>
  bool await_suspend(std::coroutine_handle<P> self) {
    m_state = std::make_shared<State>();
    m_state->resumer = Resumer(self);
    bool queued = m_pool.submit([state = m_state, job = std::move(m_job)]() mutable {
      try {
        if constexpr (std::is_void_v<Value>) {
          job();
        } else {
          state->value.emplace(job());
        }
      } catch (...) {
        state->error = std::current_exception();
      }
      Executor& executor = state->resumer.executor();
      // The state travels with the resume, so it is freed on the executor's thread.
      executor.post([state = std::move(state)] { state->resumer.resumeNow(); });
    });
    if (!queued) {
      m_state->error = std::make_exception_ptr(std::runtime_error("the worker pool has shut down"));
      return false;
    }
    return true;
  }
  Value await_resume() {
    if (m_state->error) std::rethrow_exception(m_state->error);
    if constexpr (!std::is_void_v<Value>) return std::move(*m_state->value);
  }

 private:
  struct Empty {};
  struct State {
    std::optional<std::conditional_t<std::is_void_v<Value>, Empty, Value>> value;
    std::exception_ptr error;
    Resumer resumer;
  };

  WorkerPool& m_pool;
  F m_job;
  std::shared_ptr<State> m_state;
};

template <class F>
OnWorker<F> onWorker(WorkerPool& pool, F job) {
  return OnWorker<F>(pool, std::move(job));
}

}  // namespace vuro

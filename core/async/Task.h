#pragma once
#include <atomic>
#include <cassert>
#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/async/TaskContext.h"

namespace vuro {

template <class T = void>
class Task;

namespace detail {

class TaskPromiseBase {
 public:
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      TaskPromiseBase& p = self.promise();
      // If the awaiter is still inside start() (we finished synchronously) it carries on itself;
      // otherwise it is parked and we resume it.
      if (p.m_ready.exchange(true, std::memory_order_acq_rel)) return p.m_continuation;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  TaskContext* context() const noexcept { return m_context; }

  // Runs the task until its first real suspension. Returns true when it suspended and will
  // resume `continuation` when done, false when it already finished. Starting the child here,
  // rather than by symmetric transfer, keeps long loops of instant awaits off the stack: g++ 12
  // does not turn the transfer into a tail call under ASan or at -O0.
  bool start(std::coroutine_handle<> self, TaskContext* context, std::coroutine_handle<> continuation) {
    assert(!m_continuation && "a Task is awaited once");
    m_context = context;
    m_continuation = continuation;
    self.resume();
    return !m_ready.exchange(true, std::memory_order_acq_rel);
  }

 private:
  TaskContext* m_context = nullptr;
  std::coroutine_handle<> m_continuation;
  std::atomic<bool> m_ready{false};
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  void return_value(T value) { m_result.template emplace<1>(std::move(value)); }
  void unhandled_exception() noexcept { m_result.template emplace<2>(std::current_exception()); }
  T takeResult() {
    if (m_result.index() == 2) std::rethrow_exception(std::get<2>(m_result));
    assert(m_result.index() == 1);
    return std::move(std::get<1>(m_result));
  }

 private:
  std::variant<std::monostate, T, std::exception_ptr> m_result;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void unhandled_exception() noexcept { m_error = std::current_exception(); }
  void takeResult() {
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  std::exception_ptr m_error;
};

}  // namespace detail

// A lazy coroutine that owns its frame: it starts when awaited (or spawned in a TaskScope) and
// resumes on its scope's executor. Exceptions reach the awaiter. Move-only. Task<Result<T>> is
// the shape of fallible work. Parameters are taken by value (no const& or string_view): the
// frame keeps only references.
//
// The co_await rule. g++ 12 destroys twice a temporary that a co_await expression builds for
// a by-value parameter of its own type: a capturing lambda or a braced aggregate
// (`co_await onWorker(pool, [x] {...})`, `co_await send(Request{...})`), as
// tests/core/async/CompilerFaultTest.cpp shows on this compiler; and it may copy a temporary
// awaitable bitwise, which breaks one holding strings. So: no coroutine lambdas with
// captures; inside a co_await expression no capturing lambda, no braced aggregate and no
// awaitable holding strings: build them as named locals first and pass std::move(local)
// (`auto job = [x] {...}; auto asking = onWorker(pool, std::move(job)); co_await asking;`).
// A lambda converted to std::function on the way is fine.
template <class T>
class [[nodiscard]] Task {
  static_assert(!std::is_reference_v<T>, "return values, not references");

 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() noexcept = default;
  Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const noexcept { return bool(m_handle); }

  struct Awaiter {
    Handle handle;
    bool await_ready() const noexcept { return false; }
    template <detail::HasTaskContext P>
    bool await_suspend(std::coroutine_handle<P> parent) {
      assert(handle && "awaiting an empty Task");
      return handle.promise().start(handle, parent.promise().context(), parent);
    }
    T await_resume() { return handle.promise().takeResult(); }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{m_handle}; }

 private:
  friend class detail::TaskPromise<T>;
  explicit Task(Handle handle) noexcept : m_handle(handle) {}
  void reset() noexcept {
    if (m_handle) std::exchange(m_handle, {}).destroy();
  }

  Handle m_handle;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(Task<T>::Handle::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(Task<void>::Handle::from_promise(*this));
}
}  // namespace detail

}  // namespace vuro

#pragma once
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/ManualExecutor.h"
#include "core/async/RunLoopExecutor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"

namespace vuro {

namespace detail {
template <class T>
struct RunOutcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
};

template <class T>
Task<void> runInto(Task<T> task, RunOutcome<T>* out, RunLoopExecutor* loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      out->value.emplace(true);
    } else {
      out->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
  if (loop) loop->quit();
}
}  // namespace detail

// Tests: runs `task` in a scope of its own and the executor until idle (the clock does not move).
// Returns the task's value, or nullopt if it was still waiting (its frame is then destroyed);
// rethrows its exception. For Task<void> the value is `true`.
template <class T>
auto runTask(ManualExecutor& executor, Task<T> task) {
  detail::RunOutcome<T> outcome;
  {
    TaskScope scope(executor);
    scope.spawn(detail::runInto(std::move(task), &outcome, nullptr));
    executor.runUntilIdle();
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
  return std::move(outcome.value);
}

// A real loop: runs it until `task` finishes, then returns its value (or rethrows).
template <class T>
T runTask(RunLoopExecutor& loop, Task<T> task) {
  detail::RunOutcome<T> outcome;
  {
    TaskScope scope(loop);
    scope.spawn(detail::runInto(std::move(task), &outcome, &loop));
    while (!outcome.done) loop.run();
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace vuro

#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "core/async/ManualExecutor.h"
#include "core/async/RunLoopExecutor.h"
#include "core/async/Task.h"
#include "core/async/TimerHandle.h"

// Driving tasks and executors from a test.
namespace vuro::testing {

// Awaits `task` and keeps its value: spawn it in a scope and look at `out` afterwards.
template <class T>
Task<void> into(Task<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// Runs the manual executor until `done` holds, giving worker threads the time to post their
// results (the virtual clock does not move); false when ten seconds of real time ran out first.
inline bool runUntil(ManualExecutor& executor, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    if (executor.runUntilIdle() == 0) std::this_thread::yield();
  }
  return done();
}

// Runs the loop until `done` holds, checking after every 10 ms of real time; false when the
// time ran out first (a real server is slow or silent: the test then fails).
inline bool runUntil(RunLoopExecutor& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  const auto deadline = loop.now() + timeout;
  bool reached = done();
  std::function<void()> check;
  TimerHandle timer;
  check = [&] {
    reached = done();
    if (reached || loop.now() >= deadline) {
      loop.quit();
      return;
    }
    timer = loop.postAfter(std::chrono::milliseconds(10), [&] { check(); });
  };
  if (!reached) {
    timer = loop.postAfter(std::chrono::milliseconds(10), [&] { check(); });
    loop.run();
  }
  return reached;
}

}  // namespace vuro::testing

#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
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

// Waits in real time until `done` holds, for state that worker threads or other processes
// change: checks it, runs `pump` (the executor, Qt's events, a window's input), and pauses a
// millisecond when `pump` had nothing to do (it returns how much it ran, or nothing). False
// when `timeout` ran out first: a real service is slow or silent, and the test then fails.
template <class Pump>
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, Pump&& pump) {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    const bool late = std::chrono::steady_clock::now() >= limit;
    bool busy = false;
    if constexpr (std::is_void_v<decltype(pump())>) {
      pump();
    } else {
      busy = pump() > 0;
    }
    if (late) return done();
    if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      const std::function<void()>& pump = {}) {
  return waitUntil(done, timeout, [&] {
    if (pump) pump();
  });
}

// Runs the manual executor until `done` holds, giving worker threads the time to post their
// results (the virtual clock does not move); false when ten seconds of real time ran out first.
inline bool runUntil(ManualExecutor& executor, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return waitUntil(done, timeout, [&] { return executor.runUntilIdle(); });
}

// Runs the manual executor for `span` of real time, for checks that something did NOT happen:
// what worker threads or a service had on its way has arrived by then.
inline void runFor(ManualExecutor& executor, std::chrono::milliseconds span) {
  waitUntil([] { return false; }, span, [&] { return executor.runUntilIdle(); });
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

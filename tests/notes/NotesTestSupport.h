#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "core/Date.h"
#include "core/async/ManualExecutor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "platform/Calendar.h"
#include "tests/support/Async.h"

namespace vuro::testing::notes {

// Runs `task` to its end while worker threads or outside services answer: the executor is
// drained until the task is done or the deadline passes (the answer then is none).
template <class T>
std::optional<T> finish(ManualExecutor& executor, Task<T> task, std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::optional<T> result;
  bool done = false;
  struct Runner {
    static Task<void> run(Task<T> inner, std::optional<T>* out, bool* flag) {
      out->emplace(co_await std::move(inner));
      *flag = true;
    }
  };
  TaskScope scope(executor);
  scope.spawn(Runner::run(std::move(task), &result, &done));
  runUntil(executor, [&] { return done; }, limit);
  return result;
}

// Keeps draining until `ready` holds; false after the deadline.
inline bool drainUntil(ManualExecutor& executor, const std::function<bool()>& ready,
                       std::chrono::seconds limit = std::chrono::seconds(10)) {
  return runUntil(executor, ready, limit);
}

// A wall clock that tests set and move by hand, apart from the executor's clock.
struct WallClock {
  Date now{800000000};  // 2026-05-09 around 05:33 UTC
  Date operator()() const { return now; }
  void advance(double seconds) { now.secondsSinceReference += seconds; }
};

inline Date at(double secondsSinceReference) { return Date{secondsSinceReference}; }

inline CalendarEvent event(std::string uid, Date start, double minutes = 30) {
  CalendarEvent e;
  e.calendar = "personal";
  e.uid = std::move(uid);
  e.title = "Planning";
  e.start = start;
  e.end = Date{start.secondsSinceReference + minutes * 60};
  return e;
}

inline CalendarAttendee person(std::string name, std::string address) {
  CalendarAttendee a;
  a.name = std::move(name);
  a.address = std::move(address);
  return a;
}

}  // namespace vuro::testing::notes

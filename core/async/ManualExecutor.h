#pragma once
#include <cstddef>
#include <deque>
#include <mutex>

#include "core/async/Executor.h"
#include "core/async/TimerQueue.h"

namespace vuro {

// The executor of tests: nothing runs until the test says so, and time moves only when the test
// moves it, so timing rules are checked exactly and instantly. post() is thread-safe (workers
// post resumes into it); everything else belongs to the test's thread.
class ManualExecutor final : public Executor {
 public:
  explicit ManualExecutor(TimePoint start = TimePoint{});
  ~ManualExecutor() override;

  void post(Closure fn) override;
  TimerHandle postAfter(Duration delay, Closure fn) override;
  TimePoint now() const override;

  // Runs posted closures (first) and timers due by now() until nothing is ready; returns how many ran.
  std::size_t runUntilIdle();
  // Moves the clock forward, running each timer with now() equal to its due time, and what it posts.
  void advanceBy(Duration d);
  void advanceTo(TimePoint t);
  // Posted closures plus timers still scheduled.
  std::size_t pending() const;

 private:
  bool runOne();

  mutable std::mutex m_mutex;
  std::deque<Closure> m_posted;
  TimerQueue m_timers;
  TimePoint m_now;
};

}  // namespace vuro

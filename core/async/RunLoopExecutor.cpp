#include "core/async/RunLoopExecutor.h"

#include <optional>

namespace vuro {

RunLoopExecutor::~RunLoopExecutor() {
  std::deque<Closure> posted;
  {
    std::lock_guard lock(m_mutex);
    posted.swap(m_posted);
  }
}

void RunLoopExecutor::post(Closure fn) {
  {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(fn));
  }
  m_wake.notify_one();
}

TimerHandle RunLoopExecutor::postAfter(Duration delay, Closure fn) {
  TimerHandle handle;
  {
    std::lock_guard lock(m_mutex);
    handle = m_timers.add(Clock::now() + delay, std::move(fn));
  }
  // The new timer may be due before the one run() is waiting for.
  m_wake.notify_one();
  return handle;
}

TimePoint RunLoopExecutor::now() const { return Clock::now(); }

Closure RunLoopExecutor::takeReady() {
  if (!m_posted.empty()) {
    Closure fn = std::move(m_posted.front());
    m_posted.pop_front();
    return fn;
  }
  return m_timers.takeDue(Clock::now());
}

void RunLoopExecutor::run() {
  for (;;) {
    Closure fn;
    {
      std::unique_lock lock(m_mutex);
      for (;;) {
        if (m_quit) {
          m_quit = false;
          return;
        }
        fn = takeReady();
        if (fn) break;
        if (std::optional<TimePoint> due = m_timers.nextDue()) {
          m_wake.wait_until(lock, *due);
        } else {
          m_wake.wait(lock);
        }
      }
    }
    fn();
  }
}

void RunLoopExecutor::quit() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_one();
}

std::size_t RunLoopExecutor::runUntilIdle() {
  std::size_t ran = 0;
  for (;;) {
    Closure fn;
    {
      std::lock_guard lock(m_mutex);
      fn = takeReady();
    }
    if (!fn) return ran;
    fn();
    ++ran;
  }
}

}  // namespace vuro

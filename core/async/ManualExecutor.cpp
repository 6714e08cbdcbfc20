#include "core/async/ManualExecutor.h"

#include <optional>

namespace vuro {

ManualExecutor::ManualExecutor(TimePoint start) : m_now(start) {}

ManualExecutor::~ManualExecutor() {
  // Closures may post or cancel while they are destroyed: free them outside the lock.
  std::deque<Closure> posted;
  {
    std::lock_guard lock(m_mutex);
    posted.swap(m_posted);
  }
}

void ManualExecutor::post(Closure fn) {
  std::lock_guard lock(m_mutex);
  m_posted.push_back(std::move(fn));
}

TimerHandle ManualExecutor::postAfter(Duration delay, Closure fn) {
  std::lock_guard lock(m_mutex);
  return m_timers.add(m_now + delay, std::move(fn));
}

TimePoint ManualExecutor::now() const {
  std::lock_guard lock(m_mutex);
  return m_now;
}

bool ManualExecutor::runOne() {
  Closure fn;
  {
    std::lock_guard lock(m_mutex);
    if (!m_posted.empty()) {
      fn = std::move(m_posted.front());
      m_posted.pop_front();
    } else {
      fn = m_timers.takeDue(m_now);
    }
  }
  if (!fn) return false;
  fn();
  return true;
}

std::size_t ManualExecutor::runUntilIdle() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

void ManualExecutor::advanceBy(Duration d) { advanceTo(now() + d); }

void ManualExecutor::advanceTo(TimePoint t) {
  runUntilIdle();
  for (;;) {
    {
      std::lock_guard lock(m_mutex);
      std::optional<TimePoint> due = m_timers.nextDue();
      if (!due || *due > t) break;
      if (*due > m_now) m_now = *due;
    }
    runUntilIdle();
  }
  {
    std::lock_guard lock(m_mutex);
    if (t > m_now) m_now = t;
  }
  runUntilIdle();
}

std::size_t ManualExecutor::pending() const {
  std::lock_guard lock(m_mutex);
  return m_posted.size() + m_timers.size();
}

}  // namespace vuro

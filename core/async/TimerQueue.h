#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/Clock.h"
#include "core/async/Closure.h"
#include "core/async/TimerHandle.h"

namespace vuro {

// Timers ordered by (due, seq), for executors to drive. Not locked: the executor locks around it.
class TimerQueue {
 public:
  TimerQueue() = default;
  // Drops the closures still scheduled, so their handles see them as no longer pending.
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  TimerHandle add(TimePoint due, Closure fn);
  // The earliest due time among timers still scheduled.
  std::optional<TimePoint> nextDue();
  // Takes the earliest timer due at or before `now`; an empty Closure when none is.
  Closure takeDue(TimePoint now);
  // Timers still scheduled.
  std::size_t size() const;

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;
  void dropCancelledFront();
  void sweep();

  std::map<Key, std::shared_ptr<detail::TimerState>> m_entries;
  std::uint64_t m_seq = 0;
  std::size_t m_sweepAt = 64;
};

}  // namespace vuro

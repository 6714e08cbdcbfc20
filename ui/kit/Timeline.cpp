#include "ui/kit/Timeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/async/Executor.h"

namespace vuro {

Timeline::Timeline(Executor& executor, Schedule schedule, WallClock clock, QObject* parent)
    : QObject(parent), m_executor(executor), m_schedule(schedule), m_clock(std::move(clock)), m_start(executor.now()) {
  arm();
}

Timeline::~Timeline() = default;

void Timeline::arm() {
  Duration delay;
  if (m_schedule == Schedule::everySecond) {
    // Counted from the start, so late ticks never add up to drift.
    TimePoint next = m_start + std::chrono::seconds(m_ticks + 1);
    delay = std::max(Duration::zero(), next - m_executor.now());
  } else {
    double second = std::fmod(m_clock().secondsSince1970(), 60.0);
    if (second < 0) second += 60.0;
    // A wall clock set meanwhile is caught at the next minute at the latest.
    double wait = std::clamp(60.0 - second, 0.001, 60.0);
    delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(wait));
  }
  m_timer = m_executor.postAfter(delay, [this] {
    ++m_ticks;
    arm();
    Q_EMIT ticked();
  });
}

}  // namespace vuro

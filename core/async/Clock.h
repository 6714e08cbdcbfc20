#pragma once
#include <time.h>

#include <chrono>

namespace vuro {

// A monotonic clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), so a
// wait of n seconds means n seconds of the user's time, suspended or not.
struct BootClock {
  using rep = std::chrono::nanoseconds::rep;
  using period = std::chrono::nanoseconds::period;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<BootClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }
};

// The only clock timing code reads goes through Executor::now(); these are its types.
using Clock = BootClock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

}  // namespace vuro

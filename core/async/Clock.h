#pragma once
#include <chrono>

namespace vuro {

// The only clock timing code reads goes through Executor::now(); these are its types.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

}  // namespace vuro

#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/async/Executor.h"
#include "platform/Calendar.h"

namespace vuro {

// The desktop's calendars through Evolution Data Server (libecal). All of libecal runs on a
// thread of its own with its own glib main context; answers and change notices are posted to
// the executor. The heavy headers stay inside the .cpp.
class CalendarEds final : public Calendar {
 public:
  // Where the time of the last events() went (the benchmark reads it).
  struct Timing {
    std::atomic<std::int64_t> generateNanos{0};  // inside libecal's instance generation, ours included
    std::atomic<std::int64_t> ownNanos{0};       // our reading of each instance into an event
    std::atomic<std::int64_t> instances{0};
    std::atomic<bool> onMainThread{false};       // whether any of it ran on the executor's thread
  };

  explicit CalendarEds(Executor& executor);
  ~CalendarEds() override;
  CalendarEds(const CalendarEds&) = delete;
  CalendarEds& operator=(const CalendarEds&) = delete;

  void events(Date from, Date to, std::function<void(Result<std::vector<CalendarEvent>>)> done) override;
  void watch(Date from, Date to) override;

  const Timing& timing() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> m_impl;
};

}  // namespace vuro

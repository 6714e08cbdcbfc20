#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/async/Executor.h"
#include "platform/Calendar.h"

namespace vuro {

// An in-memory calendar for tests: answers are posted to the executor like the real
// backend's; tests script the events, an unreachable service and changes.
class FakeCalendar final : public Calendar {
 public:
  explicit FakeCalendar(Executor& executor) : m_executor(executor) {}

  // Every stored occurrence; events() answers those that overlap the range.
  std::vector<CalendarEvent> stored;
  // When set, events() fails with this reason.
  std::optional<std::string> unreachable;

  void events(Date from, Date to, std::function<void(Result<std::vector<CalendarEvent>>)> done) override;
  void watch(Date from, Date to) override;
  // Tells the watcher that something changed, as the live view would.
  void change() { changed.emit(); }

  int queries = 0;
  std::optional<std::pair<Date, Date>> watched;

 private:
  Executor& m_executor;
};

}  // namespace vuro

#include "platform/fake/FakeCalendar.h"

#include <memory>

namespace vuro {

void FakeCalendar::events(Date from, Date to, std::function<void(Result<std::vector<CalendarEvent>>)> done) {
  ++queries;
  if (unreachable) {
    m_executor.post([done = std::move(done), reason = *unreachable] { done(Failure::system(reason)); });
    return;
  }
  std::vector<CalendarEvent> found;
  for (const auto& event : stored) {
    if (event.start < to && (from < event.end || (event.start == event.end && !(event.start < from)))) {
      found.push_back(event);
    }
  }
  m_executor.post([done = std::move(done), found = std::move(found)] { done(found); });
}

void FakeCalendar::watch(Date from, Date to) { watched = std::make_pair(from, to); }

}  // namespace vuro

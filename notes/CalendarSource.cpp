#include "notes/CalendarSource.h"

#include <set>

#include "core/Log.h"
#include "dictation/Pending.h"
#include "notes/CalendarConsent.h"

namespace vuro {

CalendarSource::CalendarSource(Calendar& calendar)
    : m_calendar(calendar), m_changes(calendar.changed.connect([this] { changed.emit(); })) {}

CalendarAccess CalendarSource::access() {
  return CalendarConsent::given() ? CalendarAccess::granted : CalendarAccess::notAsked;
}

Task<void> CalendarSource::requestAccess() {
  auto written = CalendarConsent::give();
  if (!written) Log::write("error " + written.failure().description());
  co_return;
}

Task<Result<std::vector<Meeting>>> CalendarSource::meetings(Date from, Date to) {
  Pending<Result<std::vector<CalendarEvent>>> answer;
  m_calendar.events(from, to, answer.callback());
  auto events = co_await answer;
  if (!events) co_return events.failure();
  co_return meetingsOf(*events);
}

void CalendarSource::watch(Date from, Date to) { m_calendar.watch(from, to); }

std::vector<Meeting> CalendarSource::meetingsOf(const std::vector<CalendarEvent>& events) {
  std::vector<Meeting> meetings;
  std::set<std::string> seen;
  for (const auto& event : events) {
    auto meeting = Meeting::fromEvent(event);
    if (!meeting || !seen.insert(meeting->id).second) continue;
    meetings.push_back(std::move(*meeting));
  }
  return meetings;
}

}  // namespace vuro

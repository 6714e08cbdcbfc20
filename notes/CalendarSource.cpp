#include "notes/CalendarSource.h"

#include <algorithm>
#include <set>

#include "core/Log.h"
#include "core/async/OnWorker.h"
#include "core/async/Pending.h"
#include "notes/CalendarConsent.h"

namespace vuro {

CalendarSource::CalendarSource(Calendar& calendar, WorkerPool* workers)
    : m_calendar(calendar), m_workers(workers), m_changes(calendar.changed.connect([this] { changed.emit(); })) {}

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
  if (!m_workers) co_return meetingsOf(*events);
  auto converting = onWorker(*m_workers, [found = std::move(events.value())] { return meetingsOf(found); });
  co_return co_await std::move(converting);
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
  std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting& a, const Meeting& b) { return a.start < b.start; });
  return meetings;
}

}  // namespace vuro

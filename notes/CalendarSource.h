#pragma once
#include <vector>

#include "core/async/WorkerPool.h"
#include "notes/MeetingSource.h"
#include "platform/Calendar.h"

namespace vuro {

// The meetings of the desktop's calendars, read only with the user's recorded consent. The
// occurrences become meetings on a worker: a full calendar must not stall the main thread.
class CalendarSource final : public MeetingSource {
 public:
  // Without workers the conversion runs in place (unit tests, which have no threads).
  CalendarSource(Calendar& calendar, WorkerPool* workers);

  CalendarAccess access() override;
  Task<void> requestAccess() override;
  Task<Result<std::vector<Meeting>>> meetings(Date from, Date to) override;
  void watch(Date from, Date to) override;

  // The meetings of the occurrences by start (stable): events that are no meeting are left
  // out, and the same event seen in two calendars (same identifier and start) is kept once.
  static std::vector<Meeting> meetingsOf(const std::vector<CalendarEvent>& events);

 private:
  Calendar& m_calendar;
  WorkerPool* m_workers;
  Subscription m_changes;
};

}  // namespace vuro

#pragma once
#include <vector>

#include "notes/MeetingSource.h"
#include "platform/Calendar.h"

namespace vuro {

// The meetings of the desktop's calendars, read only with the user's recorded consent.
class CalendarSource final : public MeetingSource {
 public:
  explicit CalendarSource(Calendar& calendar);

  CalendarAccess access() override;
  Task<void> requestAccess() override;
  Task<Result<std::vector<Meeting>>> meetings(Date from, Date to) override;
  void watch(Date from, Date to) override;

  // The meetings of the occurrences: events that are no meeting are left out, and the same
  // event seen in two calendars (same identifier and start) is kept once, the first time.
  static std::vector<Meeting> meetingsOf(const std::vector<CalendarEvent>& events);

 private:
  Calendar& m_calendar;
  Subscription m_changes;
};

}  // namespace vuro

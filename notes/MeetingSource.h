#pragma once
#include <vector>

#include "core/Date.h"
#include "core/Result.h"
#include "core/Signal.h"
#include "core/async/Task.h"
#include "notes/CalendarAccess.h"
#include "notes/Meeting.h"

namespace vuro {

// Where Meetings reads the calendar from.
class MeetingSource {
 public:
  virtual ~MeetingSource() = default;
  // What the user allowed, as known now (no calendar is read for it).
  virtual CalendarAccess access() = 0;
  // Asks the user's leave; never fails: the next access() tells the outcome.
  virtual Task<void> requestAccess() = 0;
  // The meetings overlapping [from, to) in the calendar's order; a failure when the calendar
  // service cannot be reached.
  virtual Task<Result<std::vector<Meeting>>> meetings(Date from, Date to) = 0;
  // Follow changes of [from, to); `changed` fires after each.
  virtual void watch(Date from, Date to) = 0;

  Signal<> changed;
};

}  // namespace vuro

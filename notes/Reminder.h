#pragma once
#include <vector>

#include "core/Date.h"
#include "notes/Meeting.h"

namespace vuro {

// One reminder to show: a minute before its meeting starts.
struct Reminder {
  Meeting meeting;
  Date date;

  bool operator==(const Reminder&) const = default;

  // One per meeting, a minute before its start, for those whose time is still ahead of `now`.
  static std::vector<Reminder> forMeetings(const std::vector<Meeting>& meetings, Date now);
};

}  // namespace vuro

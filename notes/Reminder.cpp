#include "notes/Reminder.h"

namespace vuro {

std::vector<Reminder> Reminder::forMeetings(const std::vector<Meeting>& meetings, Date now) {
  std::vector<Reminder> reminders;
  for (const auto& meeting : meetings) {
    Date date{meeting.start.secondsSinceReference - 60};
    if (now < date) reminders.push_back({meeting, date});
  }
  return reminders;
}

}  // namespace vuro

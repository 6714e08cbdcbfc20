#pragma once
#include <functional>
#include <vector>

#include "core/async/Task.h"
#include "notes/Meeting.h"
#include "notes/Reminder.h"

namespace vuro {

// Shows the meeting reminders and hands back the user's answers.
class ReminderCenter {
 public:
  virtual ~ReminderCenter() = default;
  // Withdraws every reminder given before and schedules these; false when the desktop
  // cannot notify the user.
  virtual Task<bool> replace(std::vector<Reminder> reminders) = 0;

  // The user answered a reminder: true for its Record action.
  std::function<void(const Meeting&, bool)> onAction = [](const Meeting&, bool) {};
};

}  // namespace vuro

#pragma once
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/Date.h"
#include "core/Published.h"
#include "core/async/Executor.h"
#include "core/async/Generation.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/TimerHandle.h"
#include "notes/CalendarAccess.h"
#include "notes/Meeting.h"
#include "notes/MeetingSource.h"
#include "notes/ReminderCenter.h"
#include "platform/UrlOpener.h"

namespace vuro {

// Today's meetings from the calendar, with the access state and a reminder a minute before
// each. Main thread; the calendar is read off it.
class Meetings {
 public:
  using WallClock = std::function<Date()>;

  Meetings(Executor& executor, MeetingSource& source, ReminderCenter& center, UrlOpener& opener, WallClock clock);
  ~Meetings();
  Meetings(const Meetings&) = delete;
  Meetings& operator=(const Meetings&) = delete;

  Published<CalendarAccess> access;
  Published<std::vector<Meeting>> today;  // sorted by start
  Published<bool> notificationsOff{false};
  // The user answered a reminder: true for Record.
  std::function<void(const Meeting&, bool)> onReminder = [](const Meeting&, bool) {};

  // Starts following the calendar and the day, with the reminder setting's current value;
  // the first refresh follows at once.
  void start(bool remind);
  // A later value of the reminder setting; only a change refreshes.
  void setReminders(bool remind);
  // The shell calls this when the application comes to the front.
  void applicationBecameActive();
  // The notes list's and the settings' button: asks for access, or opens the settings.
  void connect();
  // The meetings of today not over yet at `at`.
  std::vector<Meeting> ahead(Date at) const;

  // The local day (midnight to midnight in the user's time zone) that holds `at`.
  static std::optional<std::pair<Date, Date>> dayOf(Date at);
  // The desktop's online accounts settings, where calendars are added.
  static std::vector<std::vector<std::string>> accountSettings();

  // Reminders currently being replaced (tests).
  bool scheduling() const { return m_replacing; }

 private:
  void refresh();
  Task<void> runRefresh(Generation::Token generation);
  Task<void> askAccess();
  void schedule(std::vector<Reminder> reminders);
  Task<void> runReplacements();
  void armDayCheck();

  Executor& m_executor;
  MeetingSource& m_source;
  ReminderCenter& m_center;
  UrlOpener& m_opener;
  WallClock m_clock;
  bool m_started = false;
  bool m_remind = false;
  Generation m_generation;
  std::optional<Date> m_dayEnd;
  TimerHandle m_dayCheck;
  std::optional<std::vector<Reminder>> m_nextReminders;
  bool m_replacing = false;
  Subscription m_changes;
  TaskScope m_scope;
};

}  // namespace vuro

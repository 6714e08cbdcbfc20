#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/Date.h"
#include "core/Signal.h"
#include "core/async/AliveFlag.h"
#include "core/async/Executor.h"
#include "core/async/TaskScope.h"
#include "core/async/TimerHandle.h"
#include "notes/ReminderCenter.h"
#include "platform/Notifications.h"

namespace vuro {

// The reminder center on the desktop's notifications. The notification server shows a
// notification at once and has no schedule of its own, so the schedule lives here: timers on
// the executor, each checked against the wall clock when it fires, so a reminder keeps its
// wall-clock time across a suspend or a change of the clock. Main thread.
class SystemReminders final : public ReminderCenter {
 public:
  using WallClock = std::function<Date()>;
  // The longest the schedule trusts a timer before it looks at the wall clock again.
  static constexpr auto kRecheckEvery = std::chrono::seconds(15);

  SystemReminders(Executor& executor, Notifications& notifications, WallClock clock);
  ~SystemReminders() override;
  SystemReminders(const SystemReminders&) = delete;
  SystemReminders& operator=(const SystemReminders&) = delete;

  Task<bool> replace(std::vector<Reminder> reminders) override;

  // What the reminder of a meeting shows.
  static DesktopNotification notificationFor(const Meeting& meeting);
  // Scheduled and not yet shown, by date.
  const std::vector<Reminder>& pending() const { return m_pending; }
  // Shown by the current server and not answered yet.
  std::size_t answerable() const { return m_shown.size(); }

 private:
  void arm();
  void showDue();
  void answered(std::uint32_t id, const std::string& action);

  Executor& m_executor;
  Notifications& m_notifications;
  WallClock m_clock;
  std::vector<Reminder> m_pending;
  std::map<std::uint32_t, Meeting> m_shown;  // ids the server gave our reminders
  TimerHandle m_timer;
  Subscription m_actions;
  Subscription m_serverChanges;
  Subscription m_closings;
  AliveFlag m_alive;
  TaskScope m_scope;
};

}  // namespace vuro

#include "notes/SystemReminders.h"

#include <algorithm>
#include <chrono>

#include "core/Unicode.h"
#include "core/async/Pending.h"

namespace vuro {
namespace {

// Titles and names come from other people's invitations: one line of plain text.
std::string plain(std::string_view text) { return unicode::withoutControls(unicode::repaired(text)); }

}  // namespace

SystemReminders::SystemReminders(Executor& executor, Notifications& notifications, WallClock clock)
    : m_executor(executor), m_notifications(notifications), m_clock(std::move(clock)), m_scope(executor) {
  m_actions = m_notifications.actionInvoked.connect(
      [this](std::uint32_t id, const std::string& action) { answered(id, action); });
  // A new server numbers its notifications afresh: an old id would name someone else's.
  m_serverChanges = m_notifications.serverChanged.connect([this] { m_shown.clear(); });
  m_closings = m_notifications.closed.connect([this](std::uint32_t id) { m_shown.erase(id); });
}

SystemReminders::~SystemReminders() { m_alive.revoke(); }

DesktopNotification SystemReminders::notificationFor(const Meeting& meeting) {
  DesktopNotification notification;
  std::string title = plain(meeting.title);
  notification.title = (title.empty() ? std::string("Untitled meeting") : title) + " starts in a minute";
  if (!meeting.attendees.empty()) notification.body = "With " + plain(meeting.people());
  notification.actions = {{"default", "Open"}, {"record", "Record"}};
  notification.category = "meeting";
  // The sound theme's ordinary notification sound: a reminder is heard as well as seen.
  notification.soundName = "message-new-instant";
  return notification;
}

Task<bool> SystemReminders::replace(std::vector<Reminder> reminders) {
  m_pending.clear();
  m_timer.cancel();
  Pending<bool> asking;
  m_notifications.available(asking.callback());
  bool available = co_await asking;
  if (reminders.empty() || !available) co_return available;
  m_pending = std::move(reminders);
  std::stable_sort(m_pending.begin(), m_pending.end(),
                   [](const Reminder& a, const Reminder& b) { return a.date < b.date; });
  arm();
  co_return true;
}

void SystemReminders::arm() {
  m_timer.cancel();
  if (m_pending.empty()) return;
  double left = m_pending.front().date.secondsSinceReference - m_clock().secondsSinceReference;
  if (left <= 0) {
    showDue();
    return;
  }
  auto wait = std::min<Duration>(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(left)),
                                 std::chrono::duration_cast<Duration>(kRecheckEvery));
  m_timer = m_executor.postAfter(std::max<Duration>(wait, Duration(1)), [this] { arm(); });
}

void SystemReminders::showDue() {
  Date now = m_clock();
  while (!m_pending.empty() && !(now < m_pending.front().date)) {
    Reminder due = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    // Woken after the meeting is over: the reminder has nothing left to say.
    if (!(now < due.meeting.end)) continue;
    m_notifications.post(notificationFor(due.meeting),
                         [this, alive = m_alive.token(), meeting = due.meeting](std::optional<std::uint32_t> id) {
                           if (!alive || !id) return;
                           m_shown[*id] = meeting;
                         });
  }
  arm();
}

void SystemReminders::answered(std::uint32_t id, const std::string& action) {
  auto found = m_shown.find(id);
  if (found == m_shown.end()) return;
  Meeting meeting = std::move(found->second);
  m_shown.erase(found);
  onAction(meeting, action == "record");
}

}  // namespace vuro

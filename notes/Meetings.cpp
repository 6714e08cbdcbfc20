#include "notes/Meetings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/Log.h"
#include "core/Unicode.h"

namespace vuro {
namespace {

// The day can end while the computer sleeps or the clock is set: look at the wall clock at
// least this often instead of trusting one long timer.
constexpr auto kDayCheckEvery = std::chrono::seconds(60);

Date fromUnix(std::time_t t) { return Date{static_cast<double>(t) - kReferenceDateOffset}; }

}  // namespace

Meetings::Meetings(Executor& executor, MeetingSource& source, ReminderCenter& center, UrlOpener& opener,
                   WallClock clock)
    : access(source.access()),
      m_executor(executor),
      m_source(source),
      m_center(center),
      m_opener(opener),
      m_clock(std::move(clock)),
      m_scope(executor) {
  m_center.onAction = [this](const Meeting& meeting, bool record) { onReminder(meeting, record); };
}

Meetings::~Meetings() {
  m_center.onAction = [](const Meeting&, bool) {};
}

void Meetings::start(bool remind) {
  if (m_started) return;
  m_started = true;
  m_remind = remind;
  m_changes = m_source.changed.connect([this] { refresh(); });
  refresh();
}

void Meetings::setReminders(bool remind) {
  if (!m_started || remind == m_remind) return;
  m_remind = remind;
  refresh();
}

void Meetings::applicationBecameActive() {
  if (m_started) refresh();
}

void Meetings::connect() {
  if (access.get() == CalendarAccess::notAsked) {
    m_scope.spawn(askAccess());
    return;
  }
  auto opened = m_opener.openProgram(accountSettings());
  if (!opened) Log::write("error " + opened.failure().description());
}

Task<void> Meetings::askAccess() {
  auto asking = m_source.requestAccess();
  co_await std::move(asking);
  refresh();
}

std::vector<Meeting> Meetings::ahead(Date at) const {
  std::vector<Meeting> left;
  for (const auto& meeting : today.get()) {
    if (at < meeting.end) left.push_back(meeting);
  }
  return left;
}

std::optional<std::pair<Date, Date>> Meetings::dayOf(Date at) {
  double seconds = std::floor(at.secondsSince1970());
  if (!std::isfinite(seconds)) return std::nullopt;
  auto t = static_cast<std::time_t>(seconds);
  // The user may have moved to another zone since the last refresh.
  tzset();
  std::tm day{};
  if (!localtime_r(&t, &day)) return std::nullopt;
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  day.tm_isdst = -1;
  std::tm next = day;
  next.tm_mday += 1;
  std::time_t begin = std::mktime(&day);
  std::time_t end = std::mktime(&next);
  if (begin == -1 || end == -1 || end <= begin) return std::nullopt;
  return std::make_pair(fromUnix(begin), fromUnix(end));
}

std::vector<std::vector<std::string>> Meetings::accountSettings() {
  return {{"gnome-control-center", "online-accounts"}, {"gnome-calendar"}, {"evolution", "--component=calendar"}};
}

void Meetings::refresh() { m_scope.spawn(runRefresh(m_generation.advance())); }

Task<void> Meetings::runRefresh(Generation::Token generation) {
  CalendarAccess now = m_source.access();
  auto day = dayOf(m_clock());
  if (!day) {
    access.set(now);
    co_return;
  }
  std::vector<Meeting> list;
  if (now == CalendarAccess::granted) {
    m_source.watch(day->first, day->second);
    auto reading = m_source.meetings(day->first, day->second);
    auto found = co_await std::move(reading);
    // A later refresh has started meanwhile: its answer is the one to show.
    if (!m_generation.isCurrent(generation)) co_return;
    if (found) {
      list = std::move(found.value());
      auto byStart = [](const Meeting& a, const Meeting& b) { return a.start < b.start; };
      // Sources sort off this thread already; only another source's list costs a sort here.
      if (!std::is_sorted(list.begin(), list.end(), byStart)) std::stable_sort(list.begin(), list.end(), byStart);
    } else {
      now = CalendarAccess::denied;
      Log::write("calendar unreachable reason=" +
                 unicode::withoutControls(unicode::repaired(found.failure().description())));
    }
  }
  access.set(now);
  today.set(list);
  m_dayEnd = day->second;
  armDayCheck();
  schedule(m_remind ? Reminder::forMeetings(list, m_clock()) : std::vector<Reminder>{});
}

void Meetings::armDayCheck() {
  if (!m_dayEnd) return;
  double left = m_dayEnd->secondsSinceReference - m_clock().secondsSinceReference;
  if (left <= 0) {
    m_dayEnd.reset();
    refresh();
    return;
  }
  auto wait = std::min<Duration>(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(left)),
                                 std::chrono::duration_cast<Duration>(kDayCheckEvery));
  m_dayCheck = m_executor.postAfter(wait, [this] { armDayCheck(); });
}

void Meetings::schedule(std::vector<Reminder> reminders) {
  m_nextReminders = std::move(reminders);
  if (m_replacing) return;
  m_replacing = true;
  m_scope.spawn(runReplacements());
}

Task<void> Meetings::runReplacements() {
  // One replacement at a time, in order; a list superseded while one runs is skipped, since
  // only the newest one is left in place anyway.
  while (m_nextReminders) {
    std::vector<Reminder> reminders = std::move(*m_nextReminders);
    m_nextReminders.reset();
    auto replacing = m_center.replace(std::move(reminders));
    bool allowed = co_await std::move(replacing);
    notificationsOff.set(!allowed);
  }
  m_replacing = false;
}

}  // namespace vuro

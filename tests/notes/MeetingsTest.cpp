#include "notes/Meetings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/async/Pending.h"
#include "notes/CalendarConsent.h"
#include "notes/CalendarSource.h"
#include "platform/fake/FakeCalendar.h"
#include "platform/fake/FakeUrlOpener.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/support/TempHome.h"

namespace vuro::testing::notes {
namespace {

// A reminder center that records each replacement and answers when the test says so.
class RecordingCenter final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder> reminders) override {
    lists.push_back(reminders);
    ++running;
    if (hold) {
      Pending<bool> release;
      releases.push_back(release.callback());
      bool answer = co_await release;
      --running;
      co_return answer;
    }
    --running;
    co_return allowed;
  }

  std::vector<std::vector<Reminder>> lists;
  bool allowed = true;
  bool hold = false;
  int running = 0;
  std::deque<std::function<void(bool)>> releases;
};

class MeetingsTest : public ::testing::Test {
 protected:
  MeetingsTest() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    std::filesystem::create_directories(paths::logFolder());
    auto day = Meetings::dayOf(wall.now);
    dayStart = day->first;
    // 07:33 of 2026-05-09 in Berlin.
    wall.now = at(dayStart.secondsSinceReference + 7 * 3600 + 33 * 60);
  }
  ~MeetingsTest() override { Log::flush(); }

  Meeting make(const char* uid, double minutesFromDayStart) {
    return *Meeting::fromEvent(event(uid, at(dayStart.secondsSinceReference + minutesFromDayStart * 60)));
  }
  void store(const char* uid, double minutesFromDayStart, std::string calendarId = "personal") {
    auto e = event(uid, at(dayStart.secondsSinceReference + minutesFromDayStart * 60));
    e.calendar = std::move(calendarId);
    calendar.stored.push_back(e);
  }
  std::string log() {
    Log::flush();
    auto text = files::readAll(Log::file());
    return text ? *text : "";
  }

  ManualExecutor executor;
  TempHome home;
  WallClock wall;
  Date dayStart;
  FakeCalendar calendar{executor};
  CalendarSource source{calendar, nullptr};
  RecordingCenter center;
  FakeUrlOpener opener;
  Meetings meetings{executor, source, center, opener, [this] { return wall(); }};
};

TEST_F(MeetingsTest, DayIsLocalMidnightToMidnight) {
  auto day = Meetings::dayOf(wall.now);
  ASSERT_TRUE(day);
  // 2026-05-09 00:00 CEST is 2026-05-08 22:00 UTC.
  EXPECT_EQ(day->first.iso8601(), "2026-05-08T22:00:00Z");
  EXPECT_EQ(day->second.iso8601(), "2026-05-09T22:00:00Z");
  // The day the clocks go forward has 23 hours.
  auto spring = Meetings::dayOf(Date::fromSystem(std::chrono::system_clock::from_time_t(1774778400)));  // 2026-03-29 10:00 UTC
  ASSERT_TRUE(spring);
  EXPECT_EQ(spring->second.secondsSinceReference - spring->first.secondsSinceReference, 23 * 3600);
}

TEST_F(MeetingsTest, WithoutConsentNothingIsRead) {
  store("A", 600);
  meetings.start(true);
  executor.runUntilIdle();
  EXPECT_EQ(meetings.access.get(), CalendarAccess::notAsked);
  EXPECT_TRUE(meetings.today.get().empty());
  EXPECT_EQ(calendar.queries, 0);
  // The center still hears the empty list, so earlier reminders go.
  ASSERT_EQ(center.lists.size(), 1u);
  EXPECT_TRUE(center.lists[0].empty());
}

TEST_F(MeetingsTest, ConnectRecordsConsentThenReads) {
  store("B", 700);
  store("A", 600);
  meetings.start(true);
  executor.runUntilIdle();
  meetings.connect();
  executor.runUntilIdle();
  EXPECT_TRUE(opener.programs.empty());
  EXPECT_EQ(meetings.access.get(), CalendarAccess::granted);
  ASSERT_EQ(meetings.today.get().size(), 2u);
  EXPECT_EQ(meetings.today.get()[0].id, make("A", 600).id);
  EXPECT_EQ(meetings.today.get()[1].id, make("B", 700).id);
  // The consent is ours alone to read.
  struct stat info {};
  ASSERT_EQ(stat(CalendarConsent::file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(CalendarConsent::given());
  ASSERT_TRUE(calendar.watched);
  EXPECT_EQ(calendar.watched->first, dayStart);
}

TEST_F(MeetingsTest, ConnectWithAccessOpensTheAccountSettings) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  meetings.start(false);
  executor.runUntilIdle();
  meetings.connect();
  executor.runUntilIdle();
  ASSERT_EQ(opener.programs.size(), 1u);
  EXPECT_EQ(opener.programs[0].front(), (std::vector<std::string>{"gnome-control-center", "online-accounts"}));
}

TEST_F(MeetingsTest, ABrokenConsentFileCountsAsNotAsked) {
  ASSERT_TRUE(files::createFolders(paths::appData(), std::filesystem::perms::owner_all).ok());
  for (const char* text : {"", "{", "[]", R"({"granted":"yes"})", R"({"granted":false})"}) {
    ASSERT_TRUE(files::writeAtomically(CalendarConsent::file(), text).ok());
    EXPECT_FALSE(CalendarConsent::given()) << text;
  }
}

TEST_F(MeetingsTest, UnreachableServiceIsDeniedAndLogged) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  calendar.unreachable = "The calendar service cannot be reached: no\nsuch name";
  store("A", 600);
  meetings.start(true);
  executor.runUntilIdle();
  EXPECT_EQ(meetings.access.get(), CalendarAccess::denied);
  EXPECT_TRUE(meetings.today.get().empty());
  EXPECT_NE(log().find("calendar unreachable reason=The calendar service cannot be reached: nosuch name\n"),
            std::string::npos)
      << log();
  // Back again: the next refresh reads.
  calendar.unreachable.reset();
  meetings.applicationBecameActive();
  executor.runUntilIdle();
  EXPECT_EQ(meetings.access.get(), CalendarAccess::granted);
  EXPECT_EQ(meetings.today.get().size(), 1u);
}

TEST_F(MeetingsTest, SameEventInTwoCalendarsIsOneMeeting) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  store("A", 600, "personal");
  store("A", 600, "work");
  store("A", 900, "work");  // another occurrence of the same series
  meetings.start(false);
  executor.runUntilIdle();
  ASSERT_EQ(meetings.today.get().size(), 2u);
  EXPECT_NE(meetings.today.get()[0].id, meetings.today.get()[1].id);
}

TEST_F(MeetingsTest, RemindersFollowTheSetting) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  // 07:33 now: a meeting at 08:00 and one at 07:00 (over).
  store("Past", 420);
  store("Soon", 480);
  meetings.start(false);
  executor.runUntilIdle();
  ASSERT_EQ(center.lists.size(), 1u);
  EXPECT_TRUE(center.lists.back().empty());
  meetings.setReminders(false);  // no change, no refresh
  executor.runUntilIdle();
  EXPECT_EQ(center.lists.size(), 1u);
  meetings.setReminders(true);
  executor.runUntilIdle();
  ASSERT_EQ(center.lists.size(), 2u);
  ASSERT_EQ(center.lists.back().size(), 1u);
  EXPECT_EQ(center.lists.back()[0].meeting.id, make("Soon", 480).id);
  EXPECT_EQ(center.lists.back()[0].date, at(dayStart.secondsSinceReference + 480 * 60 - 60));
  EXPECT_EQ(meetings.ahead(wall.now).size(), 1u);
}

TEST_F(MeetingsTest, RefusedNotificationsAreReported) {
  center.allowed = false;
  meetings.start(true);
  executor.runUntilIdle();
  EXPECT_TRUE(meetings.notificationsOff.get());
  center.allowed = true;
  meetings.applicationBecameActive();
  executor.runUntilIdle();
  EXPECT_FALSE(meetings.notificationsOff.get());
}

TEST_F(MeetingsTest, ReplacementsNeverOverlapAndTheLastListStays) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  center.hold = true;
  meetings.start(true);
  executor.runUntilIdle();
  ASSERT_EQ(center.running, 1);
  store("Soon", 480);
  calendar.change();
  executor.runUntilIdle();
  store("Later", 600);
  calendar.change();
  executor.runUntilIdle();
  EXPECT_EQ(center.lists.size(), 1u);  // still waiting for the first
  center.releases.front()(true);
  center.releases.pop_front();
  executor.runUntilIdle();
  ASSERT_EQ(center.lists.size(), 2u);
  EXPECT_EQ(center.running, 1);
  EXPECT_EQ(center.lists.back().size(), 2u);
  center.releases.front()(true);
  center.releases.pop_front();
  executor.runUntilIdle();
  EXPECT_EQ(center.running, 0);
  EXPECT_FALSE(meetings.scheduling());
}

TEST_F(MeetingsTest, CalendarChangesAndActivationRefresh) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  meetings.start(false);
  executor.runUntilIdle();
  EXPECT_EQ(calendar.queries, 1);
  store("A", 600);
  calendar.change();
  executor.runUntilIdle();
  EXPECT_EQ(calendar.queries, 2);
  EXPECT_EQ(meetings.today.get().size(), 1u);
  meetings.applicationBecameActive();
  executor.runUntilIdle();
  EXPECT_EQ(calendar.queries, 3);
}

TEST_F(MeetingsTest, TheNextDayIsReadAfterMidnight) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  store("Today", 600);
  store("Tomorrow", 24 * 60 + 600);
  meetings.start(false);
  executor.runUntilIdle();
  ASSERT_EQ(meetings.today.get().size(), 1u);
  double toMidnight = 24 * 3600 - (wall.now.secondsSinceReference - dayStart.secondsSinceReference);
  // Minute by minute, as the timers would go, until just before midnight: the same day.
  while (toMidnight > 60) {
    wall.advance(60);
    executor.advanceBy(std::chrono::seconds(60));
    toMidnight -= 60;
  }
  EXPECT_EQ(calendar.queries, 1);
  wall.advance(toMidnight + 1);
  executor.advanceBy(std::chrono::seconds(61));
  EXPECT_EQ(calendar.queries, 2);
  ASSERT_EQ(meetings.today.get().size(), 1u);
  EXPECT_EQ(meetings.today.get()[0].id, make("Tomorrow", 24 * 60 + 600).id);
}

TEST_F(MeetingsTest, ASuspendOverMidnightIsNoticedWithinAMinute) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  meetings.start(false);
  executor.runUntilIdle();
  // The computer sleeps through the night: the wall clock jumps, the timers barely move.
  wall.advance(24 * 3600);
  executor.advanceBy(std::chrono::seconds(60));
  EXPECT_EQ(calendar.queries, 2);
  ASSERT_TRUE(calendar.watched);
  EXPECT_EQ(calendar.watched->first.secondsSinceReference, dayStart.secondsSinceReference + 24 * 3600);
}

TEST_F(MeetingsTest, ReminderAnswersReachTheOwner) {
  std::optional<std::pair<Meeting, bool>> answered;
  meetings.onReminder = [&](const Meeting& m, bool record) { answered = std::make_pair(m, record); };
  center.onAction(make("A", 600), true);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(answered->second);
  EXPECT_EQ(answered->first.id, make("A", 600).id);
}

TEST(MeetingsLifetime, AnswersAfterTheMeetingsAreGoneDoNothing) {
  ManualExecutor executor;
  TempHome home;
  FakeCalendar calendar{executor};
  CalendarSource source{calendar, nullptr};
  RecordingCenter center;
  FakeUrlOpener opener;
  {
    Meetings meetings{executor, source, center, opener, [] { return Date{800000000}; }};
    meetings.start(true);
    executor.runUntilIdle();
  }
  center.onAction(Meeting{}, true);
  SUCCEED();
}

}  // namespace
}  // namespace vuro::testing::notes

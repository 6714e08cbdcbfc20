#include "platform/linux/CalendarEds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/async/WorkerPool.h"
#include "notes/CalendarConsent.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakeUrlOpener.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/platform/calendar/CalendarClient.h"
#include "tests/platform/calendar/EdsSeeder.h"
#include "tests/support/TempHome.h"

namespace vuro::testing::notes {
namespace {

const bool kEnvironment = useCalendarService("Europe/Berlin", "client");

// A reminder center that only says yes.
class QuietCenter final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder> reminders) override {
    last = std::move(reminders);
    co_return true;
  }
  std::vector<Reminder> last;
};

// Days relative to today in the test's zone (Europe/Berlin), as "YYYYMMDD".
std::string day(int offset) {
  auto today = Meetings::dayOf(Date::now());
  std::time_t noon = static_cast<std::time_t>(today->first.secondsSince1970()) + 12 * 3600 + offset * 86400;
  std::tm parts{};
  localtime_r(&noon, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &parts);
  return text;
}

// Today's wall time in a zone, as a point in time.
Date todayAt(const char* zone, int hour, int minute) {
  std::string date = day(0);
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  tzset();
  std::tm parts{};
  parts.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  parts.tm_mday = std::stoi(date.substr(6, 2));
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  std::time_t t = std::mktime(&parts);
  setenv("TZ", saved.c_str(), 1);
  tzset();
  return Date{static_cast<double>(t) - kReferenceDateOffset};
}

std::string vcalendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vuro tests//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& lines) {
  return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

std::string personalDay() {
  const std::string d0 = day(0), y = day(-1), d2 = day(-2), d3 = day(-3), t = day(1);
  std::string events;
  // A daily series with today's occurrence moved by half an hour.
  events += vevent("UID:standup\r\nDTSTART;TZID=Europe/Berlin:" + d3 + "T090000\r\nDTEND;TZID=Europe/Berlin:" + d3 +
                   "T091500\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Standup\r\n");
  events += vevent("UID:standup\r\nRECURRENCE-ID;TZID=Europe/Berlin:" + d0 + "T090000\r\nDTSTART;TZID=Europe/Berlin:" +
                   d0 + "T093000\r\nDTEND;TZID=Europe/Berlin:" + d0 + "T094500\r\nSUMMARY:Standup (later today)\r\n");
  // A daily series without today (an exception).
  events += vevent("UID:lunch\r\nDTSTART;TZID=Europe/Berlin:" + d2 + "T120000\r\nDTEND;TZID=Europe/Berlin:" + d2 +
                   "T130000\r\nRRULE:FREQ=DAILY\r\nEXDATE;TZID=Europe/Berlin:" + d0 + "T120000\r\nSUMMARY:Lunch\r\n");
  // Yesterday's occurrence of a weekly series moved into today.
  events += vevent("UID:retro\r\nDTSTART;TZID=Europe/Berlin:" + y + "T140000\r\nDTEND;TZID=Europe/Berlin:" + y +
                   "T150000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Retro\r\n");
  events += vevent("UID:retro\r\nRECURRENCE-ID;TZID=Europe/Berlin:" + y + "T140000\r\nDTSTART;TZID=Europe/Berlin:" +
                   d0 + "T160000\r\nDTEND;TZID=Europe/Berlin:" + d0 + "T170000\r\nSUMMARY:Retro (moved to today)\r\n");
  // Another zone than the user's, a Zoom link, attendees of every kind.
  events += vevent("UID:ny-call\r\nDTSTART;TZID=America/New_York:" + d0 + "T050000\r\nDTEND;TZID=America/New_York:" +
                   d0 +
                   "T053000\r\nSUMMARY:Call with New York\r\n"
                   "LOCATION:https://acme.zoom.us/j/123456789?pwd=abc\r\n"
                   "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:MAILTO:ann@example.com\r\n"
                   "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.com\r\n"
                   "ATTENDEE;CUTYPE=ROOM;CN=Room 4:mailto:room4@example.com\r\n"
                   "ATTENDEE;PARTSTAT=NEEDS-ACTION:MAILTO:bob@example.com\r\n");
  // Seen in both calendars; a Meet link after an ordinary one.
  events += vevent("UID:design-review\r\nDTSTART:" + d0 + "T130000Z\r\nDTEND:" + d0 +
                   "T140000Z\r\nSUMMARY:Design review\r\n"
                   "DESCRIPTION:Agenda https://example.com/doc\\nJoin https://meet.google.com/abc-defg-hij\r\n");
  // Not meetings of today: declined by the user (the address in capitals), all day, cancelled, tomorrow.
  events += vevent("UID:declined\r\nDTSTART;TZID=Europe/Berlin:" + d0 + "T100000\r\nDTEND;TZID=Europe/Berlin:" + d0 +
                   "T110000\r\nSUMMARY:Declined\r\nATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\n"
                   "ATTENDEE;PARTSTAT=DECLINED:MAILTO:ME@EXAMPLE.COM\r\n");
  events += vevent("UID:holiday\r\nDTSTART;VALUE=DATE:" + d0 + "\r\nDTEND;VALUE=DATE:" + t + "\r\nSUMMARY:Holiday\r\n");
  events += vevent("UID:cancelled\r\nDTSTART;TZID=Europe/Berlin:" + d0 + "T180000\r\nDTEND;TZID=Europe/Berlin:" + d0 +
                   "T190000\r\nSTATUS:CANCELLED\r\nSUMMARY:Cancelled\r\n");
  events += vevent("UID:tomorrow\r\nDTSTART;TZID=Europe/Berlin:" + t + "T100000\r\nDTEND;TZID=Europe/Berlin:" + t +
                   "T110000\r\nSUMMARY:Tomorrow\r\n");
  return vcalendar(events);
}

std::string workDay() {
  const std::string d0 = day(0);
  return vcalendar(vevent("UID:design-review\r\nDTSTART:" + d0 + "T130000Z\r\nDTEND:" + d0 +
                          "T140000Z\r\nSUMMARY:Design review\r\n"
                          "DESCRIPTION:Agenda https://example.com/doc\\nJoin https://meet.google.com/abc-defg-hij\r\n"));
}

std::string id(const char* uid, Date start) {
  return std::string(uid) + "@" + std::to_string(static_cast<long long>(start.secondsSince1970()));
}

class CalendarEdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through ctest, which starts the calendar service";
    std::filesystem::create_directories(paths::logFolder());
  }

  ManualExecutor executor;
  WorkerPool workers{1};
  TempHome home;
  QuietCenter center;
  FakeUrlOpener opener;
};

TEST_F(CalendarEdsTest, TodaysMeetingsFromTheCalendarService) {
  EdsSeeder seeder;
  ASSERT_EQ(seeder.problem(), "");
  seeder.clear();
  seeder.add("system-calendar", personalDay());
  seeder.add("work", workDay());
  ASSERT_EQ(seeder.problem(), "");

  CalendarEds calendar(executor);
  CalendarSource source(calendar, &workers);
  ASSERT_TRUE(CalendarConsent::give().ok());
  Meetings meetings(executor, source, center, opener, [] { return Date::now(); });
  meetings.start(true);
  ASSERT_TRUE(drainUntil(executor, [&] { return !meetings.today.get().empty(); }));

  EXPECT_EQ(meetings.access.get(), CalendarAccess::granted);
  const auto& today = meetings.today.get();
  std::vector<std::string> titles;
  for (const auto& m : today) titles.push_back(m.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Standup (later today)", "Call with New York", "Design review",
                                               "Retro (moved to today)"}));
  ASSERT_EQ(today.size(), 4u);
  EXPECT_EQ(today[0].start, todayAt("Europe/Berlin", 9, 30));
  EXPECT_EQ(today[0].id, id("standup", todayAt("Europe/Berlin", 9, 30)));
  EXPECT_EQ(today[1].start, todayAt("America/New_York", 5, 0));
  EXPECT_EQ(today[1].end, todayAt("America/New_York", 5, 30));
  EXPECT_EQ(today[1].link, "https://acme.zoom.us/j/123456789?pwd=abc");
  EXPECT_EQ(today[1].attendees, (std::vector<std::string>{"Ann Lee", "bob@example.com"}));
  EXPECT_EQ(today[2].link, "https://meet.google.com/abc-defg-hij");
  EXPECT_EQ(today[3].start, todayAt("Europe/Berlin", 16, 0));
  EXPECT_FALSE(calendar.timing().onMainThread);
}

TEST_F(CalendarEdsTest, ChangesAreFollowed) {
  EdsSeeder seeder;
  ASSERT_EQ(seeder.problem(), "");
  seeder.clear();
  seeder.add("work", workDay());
  CalendarEds calendar(executor);
  CalendarSource source(calendar, &workers);
  ASSERT_TRUE(CalendarConsent::give().ok());
  Meetings meetings(executor, source, center, opener, [] { return Date::now(); });
  meetings.start(false);
  ASSERT_TRUE(drainUntil(executor, [&] { return meetings.today.get().size() == 1; }));

  const std::string d0 = day(0);
  seeder.add("system-calendar", vcalendar(vevent("UID:added-later\r\nDTSTART;TZID=Europe/Berlin:" + d0 +
                                                 "T200000\r\nDTEND;TZID=Europe/Berlin:" + d0 +
                                                 "T203000\r\nSUMMARY:Added later\r\n")));
  ASSERT_EQ(seeder.problem(), "");
  ASSERT_TRUE(drainUntil(executor, [&] { return meetings.today.get().size() == 2; })) << "no change seen";
  EXPECT_EQ(meetings.today.get().back().title, "Added later");
}

TEST_F(CalendarEdsTest, AnUnreachableServiceIsDeniedWithALogLine) {
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
  CalendarEds calendar(executor);
  CalendarSource source(calendar, &workers);
  ASSERT_TRUE(CalendarConsent::give().ok());
  Meetings meetings(executor, source, center, opener, [] { return Date::now(); });
  meetings.start(true);
  ASSERT_TRUE(drainUntil(executor, [&] { return meetings.access.get() == CalendarAccess::denied; }));
  EXPECT_TRUE(meetings.today.get().empty());
  Log::flush();
  auto log = files::readAll(Log::file());
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("calendar unreachable reason=The calendar service cannot be reached: "), std::string::npos) << *log;
}

}  // namespace
}  // namespace vuro::testing::notes

// One suite for every Calendar: the in-memory fake and the Evolution Data Server backend give
// the same answers, so tests built on the fake mean what they say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeCalendar.h"
#include "platform/linux/CalendarEds.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/platform/calendar/CalendarClient.h"
#include "tests/platform/calendar/EdsSeeder.h"
#include "tests/support/Async.h"

namespace vuro::testing::notes {
namespace {

const bool kEnvironment = useCalendarService("UTC", "contract-client");

// Puts events where a calendar reads them from.
class Harness {
 public:
  virtual ~Harness() = default;
  virtual Calendar& calendar() = 0;
  virtual void clear() = 0;
  virtual void add(const CalendarEvent& event) = 0;
  ManualExecutor executor;
};

class FakeHarness final : public Harness {
 public:
  Calendar& calendar() override { return m_calendar; }
  void clear() override { m_calendar.stored.clear(); }
  void add(const CalendarEvent& event) override {
    m_calendar.stored.push_back(event);
    if (m_calendar.watched) m_calendar.change();
  }

 private:
  FakeCalendar m_calendar{executor};
};

std::string utc(Date d) {
  std::time_t t = static_cast<std::time_t>(d.secondsSince1970());
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ',' || c == ';' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out;
}

const char* cutype(CalendarAttendee::Kind kind) {
  switch (kind) {
    case CalendarAttendee::Kind::person: return "INDIVIDUAL";
    case CalendarAttendee::Kind::group: return "GROUP";
    case CalendarAttendee::Kind::room: return "ROOM";
    case CalendarAttendee::Kind::resource: return "RESOURCE";
    case CalendarAttendee::Kind::unknown: return "UNKNOWN";
  }
  return "UNKNOWN";
}

const char* partstat(CalendarAttendee::Status status) {
  switch (status) {
    case CalendarAttendee::Status::pending: return "NEEDS-ACTION";
    case CalendarAttendee::Status::accepted: return "ACCEPTED";
    case CalendarAttendee::Status::declined: return "DECLINED";
    case CalendarAttendee::Status::tentative: return "TENTATIVE";
    case CalendarAttendee::Status::delegated: return "DELEGATED";
    case CalendarAttendee::Status::unknown: return nullptr;
  }
  return nullptr;
}

class EdsHarness final : public Harness {
 public:
  EdsHarness() { EXPECT_EQ(m_seeder.problem(), ""); }
  Calendar& calendar() override { return m_calendar; }
  void clear() override { m_seeder.clear(); }
  void add(const CalendarEvent& e) override {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vuro tests//EN\r\nBEGIN:VEVENT\r\nUID:" + e.uid +
                       "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + utc(e.start) + "\r\nDTEND:" + utc(e.end) + "\r\n";
    if (!e.title.empty()) text += "SUMMARY:" + escaped(e.title) + "\r\n";
    if (!e.location.empty()) text += "LOCATION:" + escaped(e.location) + "\r\n";
    if (!e.description.empty()) text += "DESCRIPTION:" + escaped(e.description) + "\r\n";
    if (!e.url.empty()) text += "URL:" + e.url + "\r\n";
    if (e.cancelled) text += "STATUS:CANCELLED\r\n";
    for (const auto& a : e.attendees) {
      text += "ATTENDEE;CUTYPE=" + std::string(cutype(a.kind));
      if (const char* status = partstat(a.status)) text += std::string(";PARTSTAT=") + status;
      if (!a.name.empty()) text += ";CN=\"" + a.name + "\"";
      text += ":" + a.address + "\r\n";
    }
    text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    m_seeder.add(e.calendar, text);
    EXPECT_EQ(m_seeder.problem(), "");
  }

 private:
  EdsSeeder m_seeder;
  CalendarEds m_calendar{executor};
};

using Make = std::unique_ptr<Harness> (*)();

class CalendarContract : public ::testing::TestWithParam<Make> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through ctest, which starts the calendar service";
    harness = GetParam()();
    harness->clear();
  }

  std::vector<CalendarEvent> read(Date from, Date to) {
    std::optional<Result<std::vector<CalendarEvent>>> answer;
    harness->calendar().events(from, to, [&](Result<std::vector<CalendarEvent>> r) { answer = std::move(r); });
    EXPECT_TRUE(drainUntil(harness->executor, [&] { return answer.has_value(); }));
    if (!answer || !answer->ok()) return {};
    auto events = std::move(answer->value());
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });
    return events;
  }

  // A day of the seeded calendars, far from today so nothing else is in it.
  Date day = at(1000000000 - 1000000000 % 86400);
  Date hour(double h) { return at(day.secondsSinceReference + h * 3600); }
  CalendarEvent make(std::string uid, double fromHour, double toHour, std::string calendar = "system-calendar") {
    auto e = event(std::move(uid), hour(fromHour));
    e.end = hour(toHour);
    e.calendar = std::move(calendar);
    return e;
  }

  void settleFor(std::chrono::milliseconds span) { runFor(harness->executor, span); }

  std::unique_ptr<Harness> harness;
};

TEST_P(CalendarContract, WhatOverlapsTheRange) {
  // The range is 08:00 to 12:00.
  harness->add(make("before", 6, 7));
  harness->add(make("ends-at-start", 7, 8));
  harness->add(make("spans-start", 7.5, 8.5));
  harness->add(make("inside", 9, 10));
  harness->add(make("spans-all", 6, 13));
  harness->add(make("starts-at-end", 12, 13));
  harness->add(make("instant-at-start", 8, 8));
  harness->add(make("instant-at-end", 12, 12));
  std::vector<std::string> uids;
  for (const auto& e : read(hour(8), hour(12))) uids.push_back(e.uid);
  EXPECT_EQ(uids, (std::vector<std::string>{"inside", "instant-at-start", "spans-all", "spans-start"}));
}

TEST_P(CalendarContract, TheFieldsOfAnEvent) {
  auto e = make("full", 9, 10, "work");
  e.title = "Plan, review; ship";
  e.location = "Room 4";
  e.description = "Agenda\nhttps://meet.google.com/abc-defg-hij";
  e.url = "https://acme.zoom.us/j/1";
  e.cancelled = true;
  CalendarAttendee ann{"Ann Lee", "MAILTO:ann@example.com", CalendarAttendee::Kind::person,
                       CalendarAttendee::Status::accepted, false};
  CalendarAttendee room{"Room 4", "mailto:room4@example.com", CalendarAttendee::Kind::room,
                        CalendarAttendee::Status::declined, false};
  e.attendees = {ann, room};
  harness->add(e);
  auto events = read(hour(0), hour(24));
  ASSERT_EQ(events.size(), 1u);
  auto got = events[0];
  EXPECT_EQ(got.uid, "full");
  EXPECT_EQ(got.calendar, "work");
  EXPECT_EQ(got.title, e.title);
  EXPECT_EQ(got.location, e.location);
  EXPECT_EQ(got.description, e.description);
  EXPECT_EQ(got.url, e.url);
  EXPECT_TRUE(got.cancelled);
  EXPECT_FALSE(got.allDay);
  EXPECT_EQ(got.start, e.start);
  EXPECT_EQ(got.end, e.end);
  EXPECT_EQ(got.attendees, e.attendees);
}

TEST_P(CalendarContract, TheSameEventInTwoCalendarsComesTwice) {
  harness->add(make("shared", 9, 10, "system-calendar"));
  harness->add(make("shared", 9, 10, "work"));
  auto events = read(hour(0), hour(24));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].calendar, events[1].calendar);
}

TEST_P(CalendarContract, AChangeInTheWatchedRangeIsTold) {
  int changes = 0;
  Subscription watching = harness->calendar().changed.connect([&] { ++changes; });
  (void)read(hour(0), hour(24));
  harness->calendar().watch(hour(0), hour(24));
  // The live view reports its first content before it reports changes.
  settleFor(std::chrono::milliseconds(500));
  changes = 0;
  harness->add(make("new", 9, 10));
  EXPECT_TRUE(drainUntil(harness->executor, [&] { return changes > 0; }, std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Backends, CalendarContract,
                         ::testing::Values(+[] { return std::unique_ptr<Harness>(new FakeHarness()); },
                                           +[] { return std::unique_ptr<Harness>(new EdsHarness()); }),
                         [](const ::testing::TestParamInfo<Make>& param) {
                           return param.index == 0 ? std::string("Fake") : std::string("EvolutionDataServer");
                         });

}  // namespace
}  // namespace vuro::testing::notes

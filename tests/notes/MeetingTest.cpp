#include "notes/Meeting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/Files.h"
#include "notes/CalendarConsent.h"
#include "notes/Reminder.h"
#include "notes/WebLinks.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/support/TempHome.h"

namespace vuro::testing::notes {
namespace {

using Kind = CalendarAttendee::Kind;
using Status = CalendarAttendee::Status;

TEST(MeetingTest, WhichEventsAreMeetings) {
  struct Row {
    const char* name;
    std::function<void(CalendarEvent&)> change;
    bool listed;
  };
  const Row rows[] = {
      {"plain", [](CalendarEvent&) {}, true},
      {"all day", [](CalendarEvent& e) { e.allDay = true; }, false},
      {"cancelled", [](CalendarEvent& e) { e.cancelled = true; }, false},
      {"declined by me",
       [](CalendarEvent& e) {
         auto me = person("Me", "mailto:me@example.com");
         me.isUser = true;
         me.status = Status::declined;
         e.attendees.push_back(me);
       },
       false},
      {"declined by someone else",
       [](CalendarEvent& e) {
         auto other = person("Bob", "mailto:bob@example.com");
         other.status = Status::declined;
         e.attendees.push_back(other);
       },
       true},
      {"tentative",
       [](CalendarEvent& e) {
         auto me = person("Me", "mailto:me@example.com");
         me.isUser = true;
         me.status = Status::tentative;
         e.attendees.push_back(me);
       },
       true},
      {"not answered",
       [](CalendarEvent& e) {
         auto me = person("Me", "mailto:me@example.com");
         me.isUser = true;
         me.status = Status::pending;
         e.attendees.push_back(me);
       },
       true},
  };
  for (const auto& row : rows) {
    auto e = event("U1", at(1000));
    row.change(e);
    EXPECT_EQ(Meeting::fromEvent(e).has_value(), row.listed) << row.name;
  }
}

TEST(MeetingTest, IdTitleAndTimes) {
  auto e = event("ABC-1", at(800000000.75));
  e.title = "  \n Weekly sync \t";
  auto meeting = Meeting::fromEvent(e);
  ASSERT_TRUE(meeting);
  // 800000000.75 since 2001 is 1778307200.75 since 1970, truncated.
  EXPECT_EQ(meeting->id, "ABC-1@1778307200");
  EXPECT_EQ(meeting->title, "Weekly sync");
  EXPECT_EQ(meeting->start, e.start);
  EXPECT_EQ(meeting->end, e.end);
  // Two occurrences of one repeating event differ by their start.
  auto later = event("ABC-1", at(800086400));
  EXPECT_NE(Meeting::fromEvent(later)->id, meeting->id);
}

TEST(MeetingTest, Attendees) {
  auto e = event("U", at(0));
  auto me = person("Me", "mailto:me@example.com");
  me.isUser = true;
  auto room = person("Room 1", "mailto:room1@example.com");
  room.kind = Kind::room;
  auto projector = person("Projector", "mailto:p@example.com");
  projector.kind = Kind::resource;
  auto group = person("Team", "mailto:team@example.com");
  group.kind = Kind::group;
  auto unknown = person("", "MAILTO:Dee@Example.com");
  unknown.kind = Kind::unknown;
  e.attendees = {me,
                 person(" Ann ", "mailto:ann@example.com"),
                 room,
                 person("   ", "mailto:bob@example.com"),
                 projector,
                 group,
                 unknown,
                 person("", "Mailto:carl@example.com"),
                 person("", "tel:+15551234"),
                 person("", "")};
  auto meeting = Meeting::fromEvent(e);
  ASSERT_TRUE(meeting);
  EXPECT_EQ(meeting->attendees,
            (std::vector<std::string>{"Ann", "bob@example.com", "Team", "Dee@Example.com", "carl@example.com"}));
}

TEST(MeetingTest, People) {
  Meeting m;
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B"}, "A and B"},
      {{"A", "B", "C"}, "A, B and C"},
      {{"A", "B", "C", "D"}, "A, B and 2 more"},
      {{"A", "B", "C", "D", "E"}, "A, B and 3 more"},
  };
  for (const auto& [names, text] : rows) {
    m.attendees = names;
    EXPECT_EQ(m.people(), text);
  }
}

TEST(MeetingTest, VideoServices) {
  const std::pair<const char*, const char*> rows[] = {
      {"https://zoom.us/j/123456", "Zoom"},
      {"https://acme.zoom.us/j/98765?pwd=x", "Zoom"},
      {"https://acme.zoom.us/my/room", "Zoom"},
      {"https://zoom.us/w/1", "Zoom"},
      {"http://zoom.us/j/1", "Zoom"},
      {"https://acme.zoom.us/meeting/1", nullptr},
      {"https://notzoom.us/j/1", nullptr},
      {"https://meet.google.com/abc-defg-hij", "Google Meet"},
      {"https://meet.google.com/", nullptr},
      {"https://meet.google.com", nullptr},
      {"https://x.meet.google.com/abc", nullptr},
      {"https://MEET.Google.com/abc-defg-hij", "Google Meet"},
      {"HTTPS://meet.google.com/abc-defg-hij", nullptr},
      {"https://teams.microsoft.com/l/meetup-join/19%3a", "Teams"},
      {"https://teams.live.com/meet/9876", "Teams"},
      {"https://teams.microsoft.com/other", nullptr},
      {"ftp://zoom.us/j/1", nullptr},
      {"javascript://zoom.us/j/1", nullptr},
      {"https://user:pw@zoom.us:443/j/1", "Zoom"},
  };
  for (const auto& [url, service] : rows) {
    auto found = Meeting::service(url);
    if (service) {
      EXPECT_EQ(found, std::optional<std::string>(service)) << url;
    } else {
      EXPECT_FALSE(found) << url;
    }
  }
}

TEST(MeetingTest, VideoLinkSearchOrder) {
  // The URL field first, then the location, then the description; within a text, in order.
  EXPECT_EQ(Meeting::videoLink({"", "Room 4, https://meet.google.com/aaa-bbbb-ccc",
                                "Join: https://acme.zoom.us/j/1"}),
            "https://meet.google.com/aaa-bbbb-ccc");
  EXPECT_EQ(Meeting::videoLink({"", "", "Agenda https://example.com/doc, then https://acme.zoom.us/j/42."}),
            "https://acme.zoom.us/j/42");
  // A Zoom link of the wrong shape is passed over for the next one.
  EXPECT_EQ(Meeting::videoLink({"https://acme.zoom.us/rec/1", "", "(https://teams.live.com/meet/5)"}),
            "https://teams.live.com/meet/5");
  EXPECT_FALSE(Meeting::videoLink({"", "", "zoommtg://zoom.us/join?confno=1 and mailto:a@b.c"}));
  EXPECT_FALSE(Meeting::videoLink({}));
}

TEST(MeetingTest, LinkFinding) {
  EXPECT_EQ(weblinks::find("see <https://a.example/x>, or \"http://b.example/y\". Also HTTPS://C.example/z!"),
            (std::vector<std::string>{"https://a.example/x", "http://b.example/y", "HTTPS://C.example/z"}));
  EXPECT_EQ(weblinks::find("https://en.wikipedia.org/wiki/Foo_(bar))."),
            (std::vector<std::string>{"https://en.wikipedia.org/wiki/Foo_(bar)"}));
  EXPECT_TRUE(weblinks::find("xhttps://a.example nohttp https://").empty());
  auto parts = weblinks::split("https://u@Host.Example:8443/p/a?q#f");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "https");
  EXPECT_EQ(parts->host, "Host.Example");
  EXPECT_EQ(parts->path, "/p/a");
}

struct BareLinkCase {
  const char* text;
  std::vector<std::string> links;
};

class BareLinks : public ::testing::TestWithParam<BareLinkCase> {};

TEST_P(BareLinks, HostsWithAPathReadAsHttps) { EXPECT_EQ(weblinks::find(GetParam().text), GetParam().links) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    MeetingTest, BareLinks,
    ::testing::Values(
        BareLinkCase{"Join zoom.us/j/123?pwd=x.", {"https://zoom.us/j/123?pwd=x"}},
        BareLinkCase{"(acme.Zoom.US/my/room), meet.google.com/aaa-bbbb-ccc",
                     {"https://acme.Zoom.US/my/room", "https://meet.google.com/aaa-bbbb-ccc"}},
        BareLinkCase{"teams.microsoft.com/l/meetup-join/19%3ameeting_x then https://a.example/y",
                     {"https://teams.microsoft.com/l/meetup-join/19%3ameeting_x", "https://a.example/y"}},
        // Inside an address, another link's path or a longer name, or without a path: none.
        BareLinkCase{"dana@zoom.us/j/1 https://a.example/zoom.us/j/1 zoommtg://zoom.us/join my_zoom.us/j/2 zoom.us zoom.us/",
                     {"https://a.example/zoom.us/j/1"}},
        BareLinkCase{"1.5/2 e.g./x a..b/c Zoom:zoom.us/j/3 v2.0/ x.y1/z -zoom.us/j/4", {}},
        // A scheme right after a name is still found.
        BareLinkCase{"notes.txt-https://b.example/q", {"https://b.example/q"}}),
    [](const auto& p) { return "Case" + std::to_string(p.index); });

TEST(MeetingTest, BareMeetingLinksGiveTheService) {
  auto link = Meeting::videoLink({"", "Room 2 / zoom.us/j/98765", "or meet.google.com/abc-defg-hij"});
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "https://zoom.us/j/98765");
  EXPECT_EQ(Meeting::service(*link), "Zoom");
  EXPECT_EQ(Meeting::service(*Meeting::videoLink({"", "", "Link: teams.microsoft.com/l/meetup-join/19%3a1"})), "Teams");
  EXPECT_EQ(Meeting::service(*Meeting::videoLink({"", "meet.google.com/abc-defg-hij", ""})), "Google Meet");
}

TEST(MeetingTest, IdsOfDatesBeyondAnyIntegerAreWrittenInFull) {
  for (double start : {1e300, -1.7e308, 9.3e18}) {
    CalendarEvent event;
    event.uid = "u";
    event.start = Date{start};
    char expected[400];
    std::snprintf(expected, sizeof expected, "u@%.0f", std::trunc(event.start.secondsSince1970()));
    auto far = Meeting::fromEvent(event);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->id, expected);
  }
}

TEST(MeetingTest, CalendarLeaveIsReadAsEveryFileOfOurs) {
  testing::TempHome home;
  ASSERT_TRUE(CalendarConsent::give());
  EXPECT_TRUE(CalendarConsent::given());
  struct Case {
    std::string text;
    bool given;
  };
  for (const Case& c : {Case{R"({"granted":true})", true}, Case{std::string("{\"granted\":true}\0x", 18), false},
                        Case{R"({"granted":true} x)", false}, Case{R"({"granted":1})", false}, Case{"[true]", false}}) {
    ASSERT_TRUE(files::writeAtomically(CalendarConsent::file(), c.text));
    EXPECT_EQ(CalendarConsent::given(), c.given) << c.text;
  }
}

TEST(MeetingTest, ClosingBracketsAreWeighedOnce) {
  // Brackets the link opened stay; the ones beyond them go.
  EXPECT_EQ(weblinks::find("https://a.example/(x)[y]{z}))]]}}."),
            (std::vector<std::string>{"https://a.example/(x)[y]{z}"}));
  const std::string many(200000, ')');
  EXPECT_EQ(weblinks::find("https://a.example/" + many), (std::vector<std::string>{"https://a.example/"}));
  EXPECT_EQ(weblinks::find("https://a.example/" + std::string(100000, '(') + many),
            (std::vector<std::string>{"https://a.example/" + std::string(100000, '(') + std::string(100000, ')')}));
}

TEST(MeetingTest, RemindersAMinuteAhead) {
  Date now = at(10000);
  Meeting soon, later, started;
  soon.start = at(10000 + 59);
  later.start = at(10000 + 61);
  started.start = at(9000);
  auto reminders = Reminder::forMeetings({soon, later, started}, now);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders[0].meeting, later);
  EXPECT_EQ(reminders[0].date, at(10001));
}

}  // namespace
}  // namespace vuro::testing::notes

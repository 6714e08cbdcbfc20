#include "notes/SystemReminders.h"

#include <gtest/gtest.h>

#include "platform/fake/FakeNotifications.h"
#include "tests/notes/NotesTestSupport.h"

namespace vuro::testing::notes {
namespace {

using namespace std::chrono_literals;

class SystemRemindersTest : public ::testing::Test {
 protected:
  SystemRemindersTest() {
    reminders.onAction = [this](const Meeting& m, bool record) { answers.emplace_back(m, record); };
  }

  Meeting meeting(const char* title, double startsIn) {
    Meeting m;
    m.id = std::string(title) + "@1";
    m.title = title;
    m.start = at(wall.now.secondsSinceReference + startsIn);
    m.end = at(m.start.secondsSinceReference + 1800);
    return m;
  }
  bool replace(std::vector<Reminder> list) {
    auto result = finish(executor, reminders.replace(std::move(list)));
    return result.value_or(false);
  }
  Reminder reminderFor(const Meeting& m) { return {m, at(m.start.secondsSinceReference - 60)}; }

  ManualExecutor executor;
  WallClock wall;
  FakeNotifications server{executor};
  SystemReminders reminders{executor, server, [this] { return wall(); }};
  std::vector<std::pair<Meeting, bool>> answers;
};

TEST_F(SystemRemindersTest, WhatAReminderShows) {
  Meeting m;
  EXPECT_EQ(SystemReminders::notificationFor(m).title, "Untitled meeting starts in a minute");
  EXPECT_EQ(SystemReminders::notificationFor(m).body, "");
  m.title = "Board\nreview\x07";
  m.attendees = {"Ann", "Bob\r\nEvil: header", "Cy", "Di"};
  auto shown = SystemReminders::notificationFor(m);
  EXPECT_EQ(shown.title, "Boardreview starts in a minute");
  EXPECT_EQ(shown.body, "With Ann, BobEvil: header and 2 more");
  EXPECT_EQ(shown.actions, (std::vector<std::pair<std::string, std::string>>{{"default", "Open"}, {"record", "Record"}}));
  EXPECT_EQ(shown.category, "meeting");
  EXPECT_EQ(shown.soundName, "message-new-instant");
}

TEST_F(SystemRemindersTest, ShownAtItsWallClockTime) {
  auto m = meeting("Sync", 180);
  ASSERT_TRUE(replace({reminderFor(m)}));
  // Due in 120 s: nothing before, one notification then.
  for (int i = 0; i < 119; ++i) {
    wall.advance(1);
    executor.advanceBy(1s);
  }
  EXPECT_TRUE(server.posted.empty());
  wall.advance(1);
  executor.advanceBy(1s);
  ASSERT_EQ(server.posted.size(), 1u);
  EXPECT_EQ(server.posted[0].title, "Sync starts in a minute");
  EXPECT_TRUE(reminders.pending().empty());
}

TEST_F(SystemRemindersTest, ASuspendDoesNotMoveTheReminder) {
  auto m = meeting("Sync", 3600);
  ASSERT_TRUE(replace({reminderFor(m)}));
  // Asleep for 3550 s of wall time while the executor's timers saw 10 s.
  wall.advance(3550);
  executor.advanceBy(10s);
  EXPECT_TRUE(server.posted.empty());
  // Awake: the next look at the wall clock is at most the recheck interval away.
  executor.advanceBy(SystemReminders::kRecheckEvery);
  ASSERT_EQ(server.posted.size(), 1u);
}

TEST_F(SystemRemindersTest, AClockSetBackDoesNotShowItEarly) {
  auto m = meeting("Sync", 600);
  ASSERT_TRUE(replace({reminderFor(m)}));
  wall.advance(-3600);
  executor.advanceBy(600s);
  EXPECT_TRUE(server.posted.empty());
  EXPECT_EQ(reminders.pending().size(), 1u);
}

TEST_F(SystemRemindersTest, WokenAfterTheMeetingEndedShowsNothing) {
  auto m = meeting("Sync", 120);
  ASSERT_TRUE(replace({reminderFor(m)}));
  wall.advance(7200);
  executor.advanceBy(SystemReminders::kRecheckEvery);
  EXPECT_TRUE(server.posted.empty());
  EXPECT_TRUE(reminders.pending().empty());
}

TEST_F(SystemRemindersTest, ReplacingWithdrawsWhatWasScheduled) {
  auto a = meeting("A", 300), b = meeting("B", 200);
  ASSERT_TRUE(replace({reminderFor(a), reminderFor(b)}));
  EXPECT_EQ(reminders.pending().size(), 2u);
  EXPECT_EQ(reminders.pending()[0].meeting.title, "B");
  ASSERT_TRUE(replace({}));
  EXPECT_TRUE(reminders.pending().empty());
  wall.advance(400);
  executor.advanceBy(400s);
  EXPECT_TRUE(server.posted.empty());
}

TEST_F(SystemRemindersTest, WithoutANotificationServerNothingIsScheduled) {
  server.serverPresent = false;
  EXPECT_FALSE(replace({}));
  EXPECT_FALSE(replace({reminderFor(meeting("A", 300))}));
  EXPECT_TRUE(reminders.pending().empty());
}

TEST_F(SystemRemindersTest, AnswersOnlyForOurOwnNotifications) {
  auto m = meeting("Sync", 61);
  ASSERT_TRUE(replace({reminderFor(m)}));
  wall.advance(1);
  executor.advanceBy(1s);
  ASSERT_EQ(server.shown.size(), 1u);
  std::uint32_t id = server.shown.begin()->first;
  server.invoke(id + 7, "record");  // not one of ours
  executor.runUntilIdle();
  EXPECT_TRUE(answers.empty());
  server.invoke(id, "record");
  executor.runUntilIdle();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, m);
  EXPECT_TRUE(answers[0].second);
  // Answered once: a second signal for it is stale.
  server.invoke(id, "default");
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(SystemRemindersTest, OpeningTheNotificationIsNotRecord) {
  auto m = meeting("Sync", 61);
  ASSERT_TRUE(replace({reminderFor(m)}));
  wall.advance(1);
  executor.advanceBy(1s);
  server.invoke(server.shown.begin()->first, "default");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].second);
}

TEST_F(SystemRemindersTest, ADismissedReminderIsForgotten) {
  ASSERT_TRUE(replace({reminderFor(meeting("Sync", 61))}));
  wall.advance(1);
  executor.advanceBy(1s);
  EXPECT_EQ(reminders.answerable(), 1u);
  server.dismiss(server.shown.begin()->first);
  EXPECT_EQ(reminders.answerable(), 0u);
}

TEST_F(SystemRemindersTest, IdsAreForgottenWhenTheServerChanges) {
  ASSERT_TRUE(replace({reminderFor(meeting("Sync", 61))}));
  wall.advance(1);
  executor.advanceBy(1s);
  std::uint32_t id = server.shown.begin()->first;
  server.restartServer();
  server.invoke(id, "record");
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace vuro::testing::notes

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "notes/CalendarConsent.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeCalendar.h"
#include "tests/ui/WindowFixture.h"
#include "ui/notes/MeetingCardModel.h"

namespace vuro {
namespace {

using Role = MeetingCardModel::Role;
using testing::notes::drainUntil;
using testing::notes::event;
using testing::notes::person;

// The fixture's wall clock says 14:06:00 UTC; meetings are placed by their minutes from it.
Date minutesFromNow(double minutes) { return Date{1797516360 - kReferenceDateOffset + minutes * 60}; }

class MeetingCardModelTest : public testing::WindowFixture {
 protected:
  MeetingCardModelTest() {
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }
  void grant() { ASSERT_TRUE(CalendarConsent::give()); }
  void add(CalendarEvent e) { fake.calendar().stored.push_back(std::move(e)); }
  void attach() {
    window();
    executor.runUntilIdle();
    card.setWindow(&window());
    tester = std::make_unique<QAbstractItemModelTester>(&card, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  // Moves both clocks a second at a time, as time passing does.
  void pass(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      wall.advance(1);
      executor.advanceBy(std::chrono::seconds(1));
    }
    executor.runUntilIdle();
  }
  QVariant at(int row, Role role) const { return card.data(card.index(row), role); }

  MeetingCardModel card;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(MeetingCardModelTest, WithoutAccessTheCardInvitesToConnect) {
  attach();
  EXPECT_EQ(card.stateName(), "connect");
  EXPECT_EQ(card.message(), "See today's meetings here");
  EXPECT_EQ(card.connectLabel(), "Connect calendar");
  EXPECT_EQ(card.rowCount(), 0);
  add(event("a", minutesFromNow(30)));
  card.connectCalendar();
  executor.runUntilIdle();
  EXPECT_EQ(card.stateName(), "meetings");
  EXPECT_EQ(card.rowCount(), 1);
  EXPECT_TRUE(fake.urls().urls.empty());
}

TEST_F(MeetingCardModelTest, AnEmptyDayAndADayThatIsOver) {
  grant();
  attach();
  EXPECT_EQ(card.stateName(), "empty");
  EXPECT_EQ(card.message(), "No meetings today");
  add(event("early", minutesFromNow(-120)));
  fake.calendar().change();
  executor.runUntilIdle();
  EXPECT_EQ(card.message(), "No more meetings today");
}

TEST_F(MeetingCardModelTest, AMeetingShowsItsStartThenNowThenGoesAtItsEnd) {
  grant();
  // 14:30 to 15:15, seen first at 14:06.
  add(event("m", minutesFromNow(24), 45));
  attach();
  QSignalSpy changed(&card, &QAbstractItemModel::dataChanged);
  QSignalSpy removed(&card, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&card, &QAbstractItemModel::modelReset);
  ASSERT_EQ(card.rowCount(), 1);
  EXPECT_EQ(at(0, Role::time).toString(), "2:30\u202FPM");
  EXPECT_EQ(at(0, Role::details).toString(), "45 min");
  EXPECT_FALSE(at(0, Role::started).toBool());
  EXPECT_EQ(at(0, Role::title).toString(), "Planning");

  pass(23 * 60 + 59);  // 14:29:59
  EXPECT_FALSE(at(0, Role::started).toBool());
  EXPECT_EQ(changed.count(), 0);
  pass(1);  // 14:30:00, the start of the minute
  EXPECT_EQ(at(0, Role::time).toString(), "Now");
  EXPECT_EQ(at(0, Role::details).toString(), "Until 3:15\u202FPM");
  EXPECT_EQ(changed.count(), 1);
  pass(44 * 60 + 59);
  EXPECT_EQ(card.rowCount(), 1);
  pass(1);  // 15:15:00
  EXPECT_EQ(card.rowCount(), 0);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(card.message(), "No more meetings today");
}

TEST_F(MeetingCardModelTest, AWallClockSetBackNeitherBringsBackNorRestartsAMeeting) {
  grant();
  add(event("now", minutesFromNow(-10), 30));  // 13:56 to 14:26
  add(event("ended", minutesFromNow(-40), 30));  // 13:26 to 13:56
  attach();
  ASSERT_EQ(card.rowCount(), 1);
  EXPECT_EQ(at(0, Role::time).toString(), "Now");
  // Set back an hour: "now" keeps counting from the last reading.
  wall.advance(-3600);
  pass(60);
  ASSERT_EQ(card.rowCount(), 1);
  EXPECT_EQ(at(0, Role::time).toString(), "Now");
  EXPECT_DOUBLE_EQ(card.now().secondsSinceReference, minutesFromNow(1).secondsSinceReference);
  // Set forward again, past its end: the wall clock leads once more.
  wall.advance(3600 + 30 * 60);
  pass(60);
  EXPECT_EQ(card.rowCount(), 0);
}

TEST_F(MeetingCardModelTest, DetailsNameTheLengthPeopleAndService) {
  grant();
  CalendarEvent zoom = event("zoom", minutesFromNow(60), 90);
  zoom.attendees = {person("Ann", "mailto:ann@example.com"), person("Bob", "mailto:bob@example.com"),
                    person("Cy", "mailto:cy@example.com"), person("Di", "mailto:di@example.com")};
  zoom.location = "https://acme.zoom.us/j/123456789";
  add(zoom);
  CalendarEvent bare = event("bare", minutesFromNow(120), 0.5);
  bare.title = "";
  add(bare);
  CalendarEvent other = event("other", minutesFromNow(180), 30);
  other.attendees = {person("<b>Eve</b>", "mailto:eve@example.com")};
  other.description = "https://meet.google.com/abc-defg-hij";
  add(other);
  attach();
  ASSERT_EQ(card.rowCount(), 3);
  EXPECT_EQ(at(0, Role::details).toString(), "1 h 30 min with Ann, Bob and 2 more, on Zoom");
  EXPECT_TRUE(at(0, Role::hasLink).toBool());
  EXPECT_EQ(at(0, Role::joinTooltip).toString(), "Open the Zoom link");
  EXPECT_EQ(at(1, Role::title).toString(), "Untitled meeting");
  EXPECT_EQ(at(1, Role::details).toString(), "30 s");
  EXPECT_FALSE(at(1, Role::hasLink).toBool());
  EXPECT_EQ(at(2, Role::details).toString(), "30 min with <b>Eve</b>, on Google Meet");
  EXPECT_EQ(at(2, Role::joinTooltip).toString(), "Open the Google Meet link");

  card.join(0);
  card.join(1);  // no link: nothing opens
  EXPECT_EQ(fake.urls().urls, std::vector<std::string>{"https://acme.zoom.us/j/123456789"});
}

TEST_F(MeetingCardModelTest, RecordStartsANoteNamedAfterTheMeetingAndIsDisabledWhileOneRecords) {
  grant();
  CalendarEvent e = event("m", minutesFromNow(10));
  e.title = "";
  e.attendees = {person("Ann", "mailto:ann@example.com"), person("Bob", "mailto:bob@example.com")};
  add(e);
  attach();
  EXPECT_TRUE(card.recordEnabled());
  EXPECT_EQ(card.recordTooltip(), "A new note named after this meeting");
  QSignalSpy recording(&card, &MeetingCardModel::recordingChanged);
  card.record(0);
  ASSERT_TRUE(drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  const NoteEntry& note = services.notes().notes().front();
  EXPECT_EQ(note.title, "");
  EXPECT_EQ(note.thoughts, "With: Ann, Bob");
  EXPECT_EQ(model().openNote.get(), note.id);
  EXPECT_FALSE(card.recordEnabled());
  EXPECT_EQ(card.recordTooltip(), "Another note is recording");
  EXPECT_EQ(recording.count(), 1);
  TaskScope scope(executor);
  scope.spawn(model().session().stopRecording(false));
  ASSERT_TRUE(drainUntil(executor, [&] { return scope.active() == 0; }));
  EXPECT_TRUE(card.recordEnabled());
}

TEST_F(MeetingCardModelTest, TheCardsTimerEndsWithIt) {
  grant();
  attach();
  const std::size_t withCard = executor.pending();
  card.setWindow(nullptr);
  EXPECT_EQ(executor.pending(), withCard - 1);
}

TEST(MeetingCardModel, TheMinuteOfADate) {
  EXPECT_DOUBLE_EQ(MeetingCardModel::minuteOf(minutesFromNow(0.99)).secondsSinceReference,
                   minutesFromNow(0).secondsSinceReference);
  EXPECT_DOUBLE_EQ(MeetingCardModel::minuteOf(minutesFromNow(-0.01)).secondsSinceReference,
                   minutesFromNow(-1).secondsSinceReference);
}

}  // namespace
}  // namespace vuro

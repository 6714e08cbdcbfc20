#include <QSignalSpy>

#include "tests/support/FileSizeLimit.h"
#include "tests/ui/NoteFixture.h"
#include "ui/notes/NotePageModel.h"

namespace vuro {
namespace {

using Source = Note::Source;
using Tab = NotePageModel::Tab;

class NotePageModelTest : public testing::NoteFixture {
 protected:
  std::unique_ptr<NotePageModel> open(const Uuid& id) { return open(QString::fromStdString(id.text())); }
  std::unique_ptr<NotePageModel> open(const QString& id) {
    auto m = std::make_unique<NotePageModel>();
    m->setNoteId(id);
    m->setWindow(&window());
    return m;
  }
};

TEST_F(NotePageModelTest, ThePageOpensOnTheSummaryOnlyWhenThereIsOneAndNothingRecordsIt) {
  EXPECT_EQ(open(saveNote({}, "We agreed."))->tab(), Tab::summary);
  EXPECT_EQ(open(saveNote({}, " "))->tab(), Tab::summary);  // blanks count as a summary
  EXPECT_EQ(open(saveNote({{0, Source::me, "hi"}}))->tab(), Tab::transcript);
  EXPECT_EQ(open(QString())->tab(), Tab::transcript);
  auto recorded = saveNote({}, "Earlier summary.");
  record(recorded);
  auto page = open(recorded);
  EXPECT_EQ(page->tab(), Tab::transcript);
  EXPECT_TRUE(page->recordingHere());
  // Neither the end of the recording nor a summary moves the tab.
  model().spawn(model().session().stopRecording(false));
  ASSERT_TRUE(until([&] { return !model().session().recorder().noteID.get(); }));
  EXPECT_EQ(page->tab(), Tab::transcript);
}

TEST_F(NotePageModelTest, HeaderFactsFollowTheStoredNote) {
  auto id = saveNote({}, "", 0, "   ");
  auto page = open(id);
  EXPECT_EQ(page->title(), "   ");
  EXPECT_EQ(page->displayTitle(), "New note");
  EXPECT_EQ(page->dateText(), "Thu, Dec 17, 1:06\u202FPM");
  EXPECT_EQ(page->lengthText(), "");
  EXPECT_FALSE(page->hasSegments());
  QSignalSpy state(page.get(), &NotePageModel::stateChanged);
  Note note = *notes().note(id);
  note.duration = 0.5;
  note.segments.push_back({0, Source::me, "hi"});
  notes().save(note);
  EXPECT_EQ(page->lengthText(), "0 s");
  EXPECT_TRUE(page->hasSegments());
  EXPECT_EQ(state.count(), 1);
  notes().save(note);  // an equal save tells nothing
  saveNote();          // nor does another note's
  EXPECT_EQ(state.count(), 1);
}

TEST_F(NotePageModelTest, EditsAreSavedAtOnceAndDroppedForAMissingNote) {
  auto id = saveNote();
  auto page = open(id);
  QSignalSpy titles(page.get(), &NotePageModel::titleChanged);
  page->setTitle("S");
  page->setTitle("St ");
  page->setThoughts(" ");
  EXPECT_EQ(notes().note(id)->title, "St ");
  EXPECT_EQ(notes().note(id)->thoughts, " ");
  EXPECT_EQ(titles.count(), 2);
  EXPECT_FALSE(page->hasMaterial());  // blank typed notes are no material

  auto missing = open(QString::fromStdString(Uuid::random().text()));
  missing->setTitle("lost");
  missing->setThoughts("lost");
  EXPECT_EQ(notes().notes().size(), 1u);
  EXPECT_EQ(missing->displayTitle(), "New note");
  EXPECT_EQ(missing->dateText(), "Thu, Dec 17, 2:06\u202FPM");  // the blank note is made now
}

TEST_F(NotePageModelTest, AnEditTheDiskRefusesSaysSoUntilAWriteLands) {
  auto id = saveNote();
  auto page = open(id);
  {
    testing::FileSizeLimit full(16);
    page->setThoughts("typed while the disk is full");
    EXPECT_EQ(page->noteError(), "This note is not saved");
    EXPECT_EQ(notes().note(id)->thoughts, "typed while the disk is full");
  }
  page->setTitle("Later");
  EXPECT_EQ(page->noteError(), "");
}

TEST_F(NotePageModelTest, CopiesTakeTheStoredTexts) {
  auto empty = open(saveNote());
  empty->copyTranscript();
  empty->copySummary();
  EXPECT_TRUE(copies.isEmpty());
  auto id = saveNote({{0, Source::me, "Hi."}}, " ");
  auto page = open(id);
  page->copyTranscript();
  page->copySummary();
  EXPECT_EQ(copies, (QStringList{QString::fromStdString(notes().note(id)->transcriptText()), " "}));
}

TEST_F(NotePageModelTest, SendingAsksAboutTheNoteAndShowsTheSummaryTab) {
  auto id = saveNote({{0, Source::me, "We ship on Friday."}});
  auto page = open(id);
  EXPECT_TRUE(page->hasMaterial());
  EXPECT_FALSE(page->send(" \n "));
  EXPECT_EQ(page->tab(), Tab::transcript);
  QSignalSpy cards(page.get(), &NotePageModel::exchangesChanged);
  EXPECT_TRUE(page->send("  When do we ship? "));
  EXPECT_EQ(page->tab(), Tab::summary);
  ASSERT_TRUE(until([&] { return page->asking(); }));
  ASSERT_TRUE(until([&] { return !page->asking(); }));
  ASSERT_EQ(page->exchanges().size(), 1);
  EXPECT_EQ(cards.count(), 1);  // the asking flag's changes rebuild no card
  auto exchange = page->exchanges()[0].toMap();
  EXPECT_EQ(exchange["question"].toString(), "  When do we ship? ");
  EXPECT_EQ(exchange["answer"].toString(), "You missed the budget.");
  ASSERT_EQ(service.requests("notes/ask").size(), 1u);
}

TEST_F(NotePageModelTest, RecordAndStopAreOffWhileTheirTaskRuns) {
  auto id = saveNote();
  auto page = open(id);
  fake.audio().holdOpens = true;
  page->record();
  EXPECT_TRUE(page->recordBusy());
  page->record();  // a double click starts nothing more
  executor.runUntilIdle();
  fake.audio().holdOpens = false;
  fake.audio().releaseOpens();
  ASSERT_TRUE(until([&] { return page->recordingHere() && !page->recordBusy(); }));
  fake.audio().deliverLevel(0.5f);
  executor.runUntilIdle();
  say(0, {"hello there", 1.0, 2.0, true});
  EXPECT_EQ(page->tab(), Tab::transcript);

  speech.stick();
  page->stop();
  EXPECT_TRUE(page->recordBusy());
  page->stop();
  executor.runUntilIdle();
  speech.release();
  ASSERT_TRUE(until([&] { return !page->recordingHere(); }));
  EXPECT_FALSE(page->recordBusy());  // Resume is offered while the summary is written
  ASSERT_TRUE(until([&] { return !page->summarizing() && !page->summary().isEmpty(); }));
  EXPECT_EQ(page->summary(), "We agreed.");
  EXPECT_EQ(service.requests("notes/summary").size(), 1u);
  EXPECT_EQ(notes().note(id)->segments.size(), 1u);
  EXPECT_TRUE(page->noteError().isEmpty());
}

TEST_F(NotePageModelTest, ResumeRecordsAgainWhileTheSummaryOfTheRunBeforeIsStillAwaited) {
  auto stalled = Reply::json(200, R"({"title":"Plan","summary":"We agreed."})");
  stalled.stall = true;
  service.script("notes/summary", stalled);
  auto id = saveNote();
  auto page = open(id);
  record(id);
  say(0, {"hello there", 1.0, 2.0, true});
  page->stop();
  ASSERT_TRUE(until([&] { return page->summarizing(); }));
  EXPECT_FALSE(page->recordingHere());
  EXPECT_FALSE(page->recordBusy());
  EXPECT_EQ(notes().note(id)->segments.size(), 1u);  // the run is saved before the summary
  page->record();
  ASSERT_TRUE(until([&] { return page->recordingHere(); }));
  EXPECT_TRUE(page->summarizing());
  model().spawn(model().session().stopRecording(false));
  ASSERT_TRUE(until([&] { return !model().session().recorder().noteID.get(); }));
}

TEST_F(NotePageModelTest, AnotherNoteRecordingLeavesThisOneIdle) {
  auto other = saveNote();
  auto id = saveNote({{0, Source::me, "hi"}});
  auto page = open(id);
  record(other);
  EXPECT_TRUE(page->recordingElsewhere());
  EXPECT_FALSE(page->recordingHere());
  page->record();
  executor.runUntilIdle();
  EXPECT_FALSE(model().session().isRecording(id));
  // The model's message shows on every page.
  model().session().noteError.set("No answer: offline");
  EXPECT_EQ(page->noteError(), "No answer: offline");
}

TEST_F(NotePageModelTest, DeletingSparesTheRecordingNoteAndLeavesThePage) {
  auto id = saveNote();
  auto page = open(id);
  model().openNote.set(id);
  record(id);
  page->deleteNote();
  EXPECT_TRUE(notes().note(id));
  model().spawn(model().session().stopRecording(false));
  ASSERT_TRUE(until([&] { return !model().session().recorder().noteID.get(); }));
  page->deleteNote();
  EXPECT_FALSE(notes().note(id));
  EXPECT_FALSE(model().openNote.get());
  EXPECT_EQ(page->displayTitle(), "New note");
}

TEST_F(NotePageModelTest, OnlyWebAndMailLinksOpen) {
  auto page = open(saveNote());
  page->openLink("file:///etc/passwd");
  page->openLink("javascript:alert(1)");
  page->openLink("https://example.com/a");
  page->openLink("mailto:anna@example.com");
  EXPECT_EQ(fake.urls().urls, (std::vector<std::string>{"https://example.com/a", "mailto:anna@example.com"}));
}

TEST_F(NotePageModelTest, ALinkOnADesktopWithoutAnOpenerIsDropped) {
  auto page = open(saveNote());
  fake.platform.urls.reset();
  page->openLink("https://example.com/a");  // nothing to open it with, and no crash
  EXPECT_FALSE(fake.platform.urls);
}

TEST_F(NotePageModelTest, BackReturnsToTheList) {
  auto id = saveNote();
  model().openNote.set(id);
  open(id)->back();
  EXPECT_FALSE(model().openNote.get());
}

}  // namespace
}  // namespace vuro

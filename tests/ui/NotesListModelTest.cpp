#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <fstream>
#include <cmath>
#include <limits>

#include "notes/NoteAI.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/ui/WindowFixture.h"
#include "ui/notes/NotesListModel.h"
#include "ui/notes/NotesListPage.h"

namespace vuro {
namespace {

using Role = NotesListModel::Role;
using Reply = testing::StandInService::Reply;

class NotesListModelTest : public testing::WindowFixture {
 protected:
  NotesListModelTest() {
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }
  void attach() {
    list.setWindow(&window());
    tester = std::make_unique<QAbstractItemModelTester>(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  Note note(std::string title, double minutesAgo = 0) {
    Note n;
    n.title = std::move(title);
    n.created = Date{kNow - minutesAgo * 60};
    return n;
  }
  QVariant at(int row, Role role) const { return list.data(list.index(row), role); }
  QStringList titles() const {
    QStringList out;
    for (int i = 0; i < list.rowCount(); ++i) out << at(i, Role::title).toString();
    return out;
  }

  NotesListModel list;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(NotesListModelTest, ANewNoteIsOneInsertedRowAndALiveSaveAnnouncesNothing) {
  services.notes().save(note("Older", 60));
  attach();
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  QSignalSpy count(&list, &NotesListModel::countChanged);

  Note fresh = note("Standup");
  services.notes().save(fresh);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 0);
  EXPECT_EQ(titles(), (QStringList{"Standup", "Older"}));
  EXPECT_EQ(count.count(), 1);

  // The transcript grows: nothing the row shows changed.
  fresh.segments.push_back({1, Note::Source::me, "hello"});
  services.notes().save(fresh);
  EXPECT_EQ(changed.count(), 0);

  fresh.summary = "We agreed.";
  services.notes().save(fresh);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(at(0, Role::summaryLine).toString(), "We agreed.");

  services.notes().deleteNote(fresh.id);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 0);
  EXPECT_EQ(titles(), QStringList{"Older"});
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(list.count(), 1);
}

TEST_F(NotesListModelTest, RowsShowTitleMetaAndTheSummarysFirstLine) {
  struct Row {
    const char* name;
    std::string title;
    double duration;
    std::string summary;
    QString shownTitle, meta, line;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"never recorded", "Plan", 0, "", "Plan", "Dec 17, 2:06\u202FPM", ""},
      {"45 seconds", "", 45, "\n\nFirst line\nsecond", "New note", "Dec 17, 2:06\u202FPM, 45 s", "First line"},
      {"65 minutes", "   ", 3900, "\n\n", "New note", "Dec 17, 2:06\u202FPM, 1 h 5 min", ""},
      {"a wild duration", "<b>Bold</b>", nan, "   \nx", "<b>Bold</b>", "Dec 17, 2:06\u202FPM", "   "},
      {"a negative duration", "x", -5, "<img src=http://127.0.0.1/x.png>", "x", "Dec 17, 2:06\u202FPM",
       "<img src=http://127.0.0.1/x.png>"},
  };
  attach();
  for (const auto& row : rows) {
    Note n = note(row.title);
    n.duration = row.duration;
    n.summary = row.summary;
    services.notes().save(n);
    EXPECT_EQ(at(0, Role::noteId).toString().toStdString(), n.id.text()) << row.name;
    EXPECT_EQ(at(0, Role::title).toString(), row.shownTitle) << row.name;
    EXPECT_EQ(at(0, Role::meta).toString(), row.meta) << row.name;
    EXPECT_EQ(at(0, Role::summaryLine).toString(), row.line) << row.name;
  }
}

TEST_F(NotesListModelTest, OnlyTheRecordedNotesRowIsMarked) {
  services.notes().save(note("Other", 5));
  attach();
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  model().newNote("Call", "");
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  EXPECT_TRUE(at(0, Role::recording).toBool());
  EXPECT_FALSE(at(1, Role::recording).toBool());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Role::recording});
  TaskScope scope(executor);
  scope.spawn(model().session().stopRecording(false));
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return scope.active() == 0; }));
  EXPECT_FALSE(at(0, Role::recording).toBool());
}

TEST_F(NotesListModelTest, AThousandNotesAreRowsAtOnceAndAModelWithoutAWindowIsEmpty) {
  // Written as files and read at once: a thousand saves would each wait for the disk.
  std::filesystem::create_directories(Note::folder());
  for (int i = 0; i < 1000; ++i) {
    Note n = note("n" + std::to_string(i), 1000 - i);
    std::ofstream(Note::fileFor(n.id)) << *n.fileText();
  }
  services.notes().load();
  attach();
  EXPECT_EQ(list.rowCount(), 1000);
  EXPECT_EQ(at(0, Role::title).toString(), "n999");
  list.setWindow(nullptr);
  EXPECT_EQ(list.rowCount(), 0);
}

class NotesListPageTest : public NotesListModelTest {
 protected:
  void SetUp() override { page.setWindow(&window()); }
  NotesListPage page;
};

TEST_F(NotesListPageTest, TheOpenNoteIsShownOnlyWhileTheStoreHoldsIt) {
  Note later = note("Later");
  page.open(QString::fromStdString(later.id.text()));
  EXPECT_EQ(model().openNote.get(), later.id);
  EXPECT_EQ(page.openNote(), "");
  services.notes().save(later);
  EXPECT_EQ(page.openNote().toStdString(), later.id.text());
  // Gone from the store: the list shows, and the model still names the note.
  services.notes().deleteNote(later.id);
  EXPECT_EQ(page.openNote(), "");
  EXPECT_EQ(model().openNote.get(), later.id);
  page.open("not an id");
  EXPECT_EQ(model().openNote.get(), later.id);
}

// Named by the model without being read first (the recording badge, a section shown again):
// a note not in memory is read on the workers, and its page shows once it is in.
TEST_F(NotesListPageTest, ANoteNotInMemoryShowsOnceReadOffThisThread) {
  Note earlier = note("Earlier"), other = note("Other");
  services.notes().save(earlier);
  services.notes().save(other);
  services.notes().flush();
  services.notes().load();  // only the list: no note is kept whole
  model().openNote.set(earlier.id);
  EXPECT_EQ(page.openNote(), "");
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !page.openNote().isEmpty(); }));
  EXPECT_EQ(page.openNote().toStdString(), earlier.id.text());
  // Another note is read afresh; one in memory shows at once.
  model().openNote.set(other.id);
  EXPECT_EQ(page.openNote(), "");
  model().openNote.set(earlier.id);
  EXPECT_EQ(page.openNote().toStdString(), earlier.id.text());
  // The other's read, landing late, changes nothing.
  executor.runUntilIdle();
  EXPECT_EQ(page.openNote().toStdString(), earlier.id.text());
}

TEST_F(NotesListPageTest, NewNoteRecordsANewNoteAndIsRefusedWhileOneRecords) {
  page.newNote();
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  EXPECT_TRUE(page.recording());
  EXPECT_EQ(page.openNote().toStdString(), services.notes().notes().front().id.text());
  page.newNote();
  EXPECT_EQ(services.notes().notes().size(), 1u);
  TaskScope scope(executor);
  scope.spawn(model().session().stopRecording(false));
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return scope.active() == 0; }));
  EXPECT_FALSE(page.recording());
}

TEST_F(NotesListPageTest, TheAnswerCardShowsTheSpinnerThenTheExchange) {
  services.notes().save(note("Pricing"));
  service.script("notes/ask-all", Reply::json(200, R"({"answer":"Keep it at **ten**."})"));
  QSignalSpy answer(&page, &NotesListPage::answerChanged);
  page.ask("   ");
  executor.runUntilIdle();
  EXPECT_FALSE(page.answerShown());
  EXPECT_EQ(answer.count(), 0);
  page.ask("What about pricing?");
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return page.askingLibrary(); }));
  EXPECT_TRUE(page.answerShown());
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !page.askingLibrary(); }));
  EXPECT_EQ(page.answerQuestion(), "What about pricing?");
  EXPECT_EQ(page.answerText(), "Keep it at **ten**.");
}

TEST_F(NotesListPageTest, AQuestionOutlivesThePageThatAskedIt) {
  services.notes().save(note("Pricing"));
  Reply slow = Reply::json(200, R"({"answer":"Later."})");
  slow.delay = std::chrono::milliseconds(100);
  service.script("notes/ask-all", slow);
  {
    NotesListPage leaving;
    leaving.setWindow(&window());
    leaving.ask("Still there?");
    ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().askingLibrary.get(); }));
  }
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !model().session().askingLibrary.get(); }));
  EXPECT_EQ(page.answerText(), "Later.");
}

TEST_F(NotesListPageTest, OnlyWebAndMailLinksOfAnAnswerOpen) {
  for (const char* url : {"https://example.com/a", "mailto:ann@example.com", "file:///etc/passwd", "javascript:x",
                          "http:no-slashes"})
    page.openLink(url);
  EXPECT_EQ(fake.urls().urls, (std::vector<std::string>{"https://example.com/a", "mailto:ann@example.com"}));
}

}  // namespace
}  // namespace vuro

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "tests/ui/NoteFixture.h"
#include "ui/notes/TranscriptModel.h"

namespace vuro {
namespace {

using Source = Note::Source;
using std::chrono::seconds;

class TranscriptModelTest : public testing::NoteFixture {
 protected:
  std::unique_ptr<TranscriptModel> open(const Uuid& id) {
    auto m = std::make_unique<TranscriptModel>();
    m->setWindow(&window());
    m->setNoteId(QString::fromStdString(id.text()));
    tester = std::make_unique<QAbstractItemModelTester>(m.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return m;
  }
  QStringList rows(const TranscriptModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
      auto at = m.index(i);
      out << m.data(at, TranscriptModel::speaker).toString() + "  " + m.data(at, TranscriptModel::clock).toString() +
                 " " + m.data(at, TranscriptModel::paragraphText).toString();
    }
    return out;
  }
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TranscriptModelTest, ParagraphsGatherOneSpeakerForLessThanNinetySeconds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<Note::Segment> segments;
    std::vector<std::pair<double, std::string>> paragraphs;
  };
  const Row table[] = {
      {"one speaker under 90 s", {{0, Source::me, "a"}, {30, Source::me, "b"}, {89.9, Source::me, "c"}}, {{0, "a b c"}}},
      {"exactly 90 s begins anew",
       {{0, Source::me, "a"}, {60, Source::me, "b"}, {90, Source::me, "c"}},
       {{0, "a b"}, {90, "c"}}},
      {"turns", {{0, Source::me, "a"}, {5, Source::them, "b"}, {10, Source::me, "c"}}, {{0, "a"}, {5, "b"}, {10, "c"}}},
      {"not a number", {{0, Source::me, "a"}, {nan, Source::me, "b"}}, {{0, "a"}, {nan, "b"}}},
      {"none", {}, {}},
  };
  for (const auto& row : table) {
    auto got = TranscriptModel::paragraphs(row.segments);
    ASSERT_EQ(got.size(), row.paragraphs.size()) << row.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, row.paragraphs[i].second) << row.name;
      if (!std::isnan(row.paragraphs[i].first)) {
        EXPECT_EQ(got[i].start, row.paragraphs[i].first) << row.name;
      }
    }
  }
}

// A new segment is one changed last paragraph or one inserted paragraph, never a reset.
TEST_F(TranscriptModelTest, ANewSegmentIsOneChangeOfTheRows) {
  auto id = saveNote({{0, Source::me, "Hello."}});
  auto m = open(id);
  QSignalSpy inserted(m.get(), &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(m.get(), &QAbstractItemModel::modelReset);
  EXPECT_FALSE(m->bothSpeakers());
  EXPECT_EQ(rows(*m), QStringList{"Me  0:00 Hello."});

  addSegment(id, {20, Source::me, "Still me."});
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(changed.count(), 1);
  addSegment(id, {3725.4, Source::them, "Late reply."});
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(inserted[0][2].toInt(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_TRUE(m->bothSpeakers());
  EXPECT_EQ(rows(*m), (QStringList{"Me  0:00 Hello. Still me.", "Them  1:02:05 Late reply."}));
  // Another note's save changes nothing here.
  saveNote({{0, Source::them, "elsewhere"}});
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(changed.count(), 1);

  // A late result sorted in before the last segment: the rows are gathered afresh.
  Note note = *notes().note(id);
  note.segments.insert(note.segments.begin() + 1, {10, Source::them, "Interjection."});
  notes().save(note);
  EXPECT_EQ(rows(*m), (QStringList{"Me  0:00 Hello.", "Them  0:10 Interjection.", "Me  0:20 Still me.",
                                   "Them  1:02:05 Late reply."}));
  EXPECT_EQ(reset.count(), 0);
}

TEST_F(TranscriptModelTest, WhileRecordingItFollowsTheEndAndShowsWordsNotYetFinal) {
  auto id = saveNote();
  auto m = open(id);
  EXPECT_EQ(m->emptyText(), "No transcript yet. Press Record to start.");
  EXPECT_FALSE(m->hasSegments());
  QSignalSpy grew(m.get(), &TranscriptModel::grew);
  record(id);
  EXPECT_TRUE(m->recordingHere());
  EXPECT_EQ(m->emptyText(), "Listening…");
  say(0, {"we should", 1.0, 2.0, false});
  say(1, {"yes", 1.0, 2.0, false});
  EXPECT_TRUE(m->emptyText().isEmpty());
  // Each side's words are written as they are heard.
  EXPECT_TRUE(m->volatileText() == "We should Yes" || m->volatileText() == "Yes We should") << m->volatileText().toStdString();
  EXPECT_EQ(grew.count(), 0);
  say(0, {"we should ship", 1.0, 2.5, true});
  EXPECT_EQ(grew.count(), 1);
  EXPECT_EQ(m->rowCount(), 1);
  EXPECT_EQ(m->volatileText(), "Yes");

  // Another page shown now does not scroll for what is already there.
  auto again = std::make_unique<TranscriptModel>();
  QSignalSpy quiet(again.get(), &TranscriptModel::grew);
  again->setWindow(&window());
  again->setNoteId(QString::fromStdString(id.text()));
  EXPECT_EQ(quiet.count(), 0);
  EXPECT_EQ(again->rowCount(), 1);
}

// The running time counts on the executor's steady clock and never shows a negative or
// absurd time, whatever the wall clock or the stored duration say.
TEST_F(TranscriptModelTest, TheRunningTimeIsSteadyAndClamped) {
  auto id = saveNote({}, "", 60);
  auto m = open(id);
  EXPECT_EQ(m->runningTime(), "1:00");
  record(id);
  executor.advanceBy(seconds(5));
  EXPECT_EQ(m->runningTime(), "1:05");
  wall.now = Date{kNow - 86400};  // the wall clock steps back a day
  executor.advanceBy(seconds(1));
  EXPECT_EQ(m->runningTime(), "1:06");
  model().spawn(model().session().stopRecording(false));
  ASSERT_TRUE(until([&] { return !model().session().recorder().noteID.get(); }));

  const double wild[] = {-30, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300};
  const char* shown[] = {"0:00", "0:00", "0:00", "99:59:59"};
  for (std::size_t i = 0; i < std::size(wild); ++i) {
    Note note = *notes().note(id);
    note.duration = wild[i];
    notes().save(note);
    executor.advanceBy(seconds(1));
    EXPECT_EQ(m->runningTime(), shown[i]) << wild[i];
  }
}

TEST_F(TranscriptModelTest, ItsClockEndsWithIt) {
  auto id = saveNote();
  window();
  executor.runUntilIdle();
  const auto before = executor.pending();  // the window's own (the meetings' minute)
  auto m = open(id);
  EXPECT_EQ(executor.pending(), before + 1);
  tester.reset();
  m.reset();
  EXPECT_EQ(executor.pending(), before);
}

TEST_F(TranscriptModelTest, CopyPutsTheTranscriptTextOnTheClipboard) {
  auto none = open(saveNote());
  none->copy();
  EXPECT_TRUE(copies.isEmpty());
  auto id = saveNote({{0, Source::me, "Hi."}, {5, Source::them, "Hello."}});
  auto m = open(id);
  m->copy();
  EXPECT_EQ(copies, QStringList{QString::fromStdString(notes().note(id)->transcriptText())});
}

}  // namespace
}  // namespace vuro

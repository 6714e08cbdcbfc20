#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <chrono>
#include <fstream>

#include "tests/ui/HomeFixture.h"
#include "ui/main/HistoryListModel.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;
using Role = HistoryListModel::Role;

class HistoryListModelTest : public testing::HomeFixture {
 protected:
  HistoryListModelTest() : model(*context), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {}

  QVariant at(int row, Role role) const { return model.data(model.index(row), role); }
  QStringList texts() const {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << at(i, Role::entryText).toString();
    return out;
  }

  HistoryListModel model;
  QAbstractItemModelTester tester;
};

TEST_F(HistoryListModelTest, ANewDictationIsOneInsertedRowNeverAReset) {
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  store->append(entry(3600, "older"));
  store->append(entry(60, "newer"));
  ASSERT_EQ(inserted.count(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 0);
  EXPECT_EQ(inserted[1][2].toInt(), 0);
  EXPECT_EQ(texts(), (QStringList{"newer", "older"}));
  EXPECT_EQ(removed.count() + reset.count() + changed.count(), 0);
}

TEST_F(HistoryListModelTest, RowsFollowTheDateAndEqualDatesKeepTheStoresOrder) {
  store->append(entry(100, "a"));
  store->append(entry(300, "written later, dictated earlier"));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  store->append(entry(100, "same time as a"));
  EXPECT_EQ(texts(), (QStringList{"same time as a", "a", "written later, dictated earlier"}));
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  store->append(entry(200, "between"));
  EXPECT_EQ(texts(), (QStringList{"same time as a", "a", "between", "written later, dictated earlier"}));
  EXPECT_EQ(inserted[1][1].toInt(), 2);
}

TEST_F(HistoryListModelTest, TheEntryTrimmedAtTheLimitIsOneRemovedRow) {
  // A full history read from its file, oldest line first.
  std::string lines;
  for (std::size_t i = 0; i < HistoryStore::kLimit; ++i)
    lines += *json::write(entry(double(HistoryStore::kLimit - i), "x").toJson()) + "\n";
  std::ofstream(home.path() / "full.jsonl") << lines;
  HistoryStore full(home.path() / "full.jsonl");
  full.load();
  HomeContext fullContext(full, executor, formats, [](const QString&) {}, [this] { return now; });
  HistoryListModel fullModel(fullContext);
  QAbstractItemModelTester fullTester(&fullModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(fullModel.rowCount(), int(HistoryStore::kLimit));
  QSignalSpy inserted(&fullModel, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&fullModel, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&fullModel, &QAbstractItemModel::modelReset);
  full.append(entry(0, "newest"));
  EXPECT_EQ(fullModel.rowCount(), int(HistoryStore::kLimit));
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), int(HistoryStore::kLimit));
  EXPECT_EQ(reset.count(), 0);
}

TEST_F(HistoryListModelTest, ClearingRemovesEveryRowAtOnce) {
  store->append(entry(20, "a"));
  store->append(entry(10, "b"));
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  store->clear();
  EXPECT_EQ(model.rowCount(), 0);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 0);
  EXPECT_EQ(removed[0][2].toInt(), 1);
  EXPECT_EQ(reset.count(), 0);
}

TEST_F(HistoryListModelTest, DaysAreKeyedByDateSoOneTitleInTwoYearsMakesTwoGroups) {
  // 2026-12-17 and 2020-12-17 are both Thursdays.
  const double sixYears = 2191 * 86400.0;
  store->append(entry(sixYears, "2020"));
  store->append(entry(sixYears - 60, "2020 later"));
  store->append(entry(86400 * 7, "a week ago"));
  QString old = at(2, Role::dayKey).toString(), weekAgo = at(0, Role::dayKey).toString();
  EXPECT_EQ(old, "2020-12-17");
  EXPECT_EQ(at(1, Role::dayKey).toString(), old);
  EXPECT_EQ(weekAgo, "2026-12-10");
  EXPECT_NE(old, weekAgo);
  EXPECT_EQ(model.sectionTitle(old), "Thursday, December 17");
  EXPECT_EQ(model.sectionTitle(weekAgo), "Thursday, December 10");
}

TEST_F(HistoryListModelTest, TodayAndYesterdayAreCalendarDaysNotTwentyFourHours) {
  now = Date{kNow - 14 * 3600 - 3 * 60};  // 00:03 on Thursday
  store->append(entry(14 * 3600 + 7 * 60, "four minutes ago, before midnight"));
  store->append(entry(14 * 3600 + 4 * 60, "a minute ago"));
  EXPECT_EQ(model.sectionTitle(at(0, Role::dayKey).toString()), "Today");
  EXPECT_EQ(model.sectionTitle(at(1, Role::dayKey).toString()), "Yesterday");

  QSignalSpy day(&model, &HistoryListModel::dayChanged);
  now = Date{kNow + 9 * 3600 + 50 * 60};  // 23:56 on Thursday
  model.refreshDay();
  EXPECT_EQ(day.count(), 0);
  // The 00:02 entry is almost 24 hours old and still today's.
  EXPECT_EQ(model.sectionTitle(at(0, Role::dayKey).toString()), "Today");

  now = Date{kNow + 9 * 3600 + 55 * 60};  // 00:01 on Friday
  model.refreshDay();
  model.refreshDay();
  EXPECT_EQ(day.count(), 1);
  EXPECT_EQ(model.sectionTitle(at(0, Role::dayKey).toString()), "Yesterday");
  EXPECT_EQ(model.sectionTitle(at(1, Role::dayKey).toString()), "Wednesday, December 16");
}

TEST_F(HistoryListModelTest, RowsCarryTimeAppAndWhetherTheHeardTextDiffers) {
  Dictation same = entry(0, "same");
  Dictation command = entry(0, "Fixed text");
  command.raw = "fixed text";
  command.kind = "command";
  store->append(same);
  store->append(command);
  EXPECT_EQ(at(0, Role::time).toString(), "2:06 PM");
  EXPECT_TRUE(at(0, Role::isCommand).toBool());
  EXPECT_TRUE(at(0, Role::differs).toBool());
  EXPECT_EQ(at(0, Role::entryRaw).toString(), "fixed text");
  EXPECT_FALSE(at(1, Role::isCommand).toBool());
  EXPECT_FALSE(at(1, Role::differs).toBool());
}

TEST_F(HistoryListModelTest, ExpandingChangesOneRowsOneRole) {
  store->append(entry(10, "a"));
  store->append(entry(0, "b"));
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.toggleExpanded(1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Role::expanded});
  EXPECT_TRUE(at(1, Role::expanded).toBool());
  EXPECT_FALSE(at(0, Role::expanded).toBool());
  // It stays with its entry when a newer row arrives above it.
  store->append(entry(-5, "c"));
  EXPECT_TRUE(at(2, Role::expanded).toBool());
  model.toggleExpanded(2);
  EXPECT_FALSE(at(2, Role::expanded).toBool());
  model.toggleExpanded(7);
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(HistoryListModelTest, CopyPutsTheFinalTextAndTheMarkGoesOnePointFiveSecondsAfterTheFirstClick) {
  Dictation d = entry(0, "Final text.");
  d.raw = "final text";
  store->append(d);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.copy(0);
  EXPECT_EQ(copies, QStringList{"Final text."});
  EXPECT_TRUE(at(0, Role::copied).toBool());
  executor.advanceBy(1s);
  model.copy(0);
  EXPECT_EQ(copies.size(), 2);
  executor.advanceBy(500ms);
  EXPECT_FALSE(at(0, Role::copied).toBool());
  executor.advanceBy(1s);
  EXPECT_FALSE(at(0, Role::copied).toBool());
  EXPECT_EQ(changed.count(), 2);  // on, then off once
  EXPECT_EQ(executor.pending(), 0u);
}

class HistoryListModelLifetime : public testing::HomeFixture {};

TEST_F(HistoryListModelLifetime, CopyMarksEndWithTheModel) {
  store->append(entry(0, "x"));
  {
    HistoryListModel model(*context);
    model.copy(0);
    EXPECT_EQ(executor.pending(), 1u);
  }
  EXPECT_EQ(executor.pending(), 0u);
  executor.advanceBy(std::chrono::seconds(2));
}

}  // namespace
}  // namespace vuro

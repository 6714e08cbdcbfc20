#include <QSignalSpy>
#include <chrono>

#include "core/AccountFile.h"
#include "core/AccountStore.h"
#include "core/async/WorkerPool.h"
#include "tests/support/TestServices.h"
#include "tests/ui/HomeFixture.h"
#include "ui/main/HistoryListModel.h"
#include "ui/main/HomeModel.h"

namespace vuro {
namespace {

class HomeModelTest : public testing::HomeFixture {
 protected:
  HomeModelTest() { model.setContext(context.get()); }
  HomeModel model;
};

TEST_F(HomeModelTest, AnEmptyHistoryNamesTheDictationKey) {
  struct Key {
    const char* stored;
    const char* shown;
  };
  for (auto [stored, shown] : {Key{"rightOption", "right Alt"}, Key{"fn", "Fn"}, Key{"rightCommand", "right Super"},
                               Key{"leftShift", "right Alt"}}) {
    context->setHotkey(stored);
    EXPECT_EQ(model.overview(), QString("Nothing yet. Hold %1 in any text field, speak and let go.").arg(shown)) << stored;
  }
}

// A key the desktop never reports is not offered to hold: the sentence says which to choose.
TEST_F(HomeModelTest, AnEmptyHistoryWithAKeyThatCannotBeSeenSaysWhichToChoose) {
  context->setKeysSeen([](HotkeyKey key) { return key != HotkeyKey::fn; });
  context->setHotkey("fn");
  EXPECT_EQ(model.overview(), QString("Nothing yet. Fn cannot be seen on this desktop: choose right Alt or right Super "
                                      "as the dictation key in Settings."));
  context->setHotkey("rightOption");
  EXPECT_EQ(model.overview(), QString("Nothing yet. Hold right Alt in any text field, speak and let go."));
}

TEST_F(HomeModelTest, TheSentenceCountsTodayTheWeeksWordsAndTheTypicalDelay) {
  store->append(entry(86400 * 3, "three days ago", 1.0));
  EXPECT_EQ(model.overview(), "0 dictations today and 3 words this week. Text appears 1.0 s after you let go.");
  store->append(entry(60, "one two", 3.0));
  EXPECT_EQ(model.overview(), "1 dictation today and 5 words this week. Text appears 3.0 s after you let go.");
  store->append(entry(30, "x", 0.5));
  EXPECT_EQ(model.overview(), "2 dictations today and 6 words this week. Text appears 1.0 s after you let go.");
}

TEST_F(HomeModelTest, WordsUseTheLocalesGroupingAndTheWeekIsRolling) {
  QString many;
  for (int i = 0; i < 1234; ++i) many += "w\u00A0";  // no-break spaces separate words too
  store->append(entry(HomeModel::kWeekSeconds, "exactly a week old is out"));
  store->append(entry(HomeModel::kWeekSeconds - 1, many.toStdString()));
  EXPECT_TRUE(model.overview().contains(" today and 1,234 words this week. ")) << model.overview().toStdString();
}

TEST_F(HomeModelTest, TheTypicalDelayIsTheUpperMiddleOfTheNewestFifty) {
  std::vector<Dictation> entries;
  EXPECT_EQ(HomeModel::typicalDelay(entries), 0);
  entries = {entry(0, "a", 1.0), entry(0, "b", 3.0)};
  EXPECT_EQ(HomeModel::typicalDelay(entries), 3.0);
  entries = {entry(0, "a", 0.5)};
  EXPECT_EQ(HomeModel::typicalDelay(entries), 0.5);
  entries.clear();
  for (int i = 0; i < 50; ++i) entries.push_back(entry(i, "n", i < 25 ? 1.0 : 2.0));
  EXPECT_EQ(HomeModel::typicalDelay(entries), 2.0);
  entries.push_back(entry(51, "oldest", 100.0));
  entries[49].seconds = 1.0;  // 26 of the newest 50 now take 1.0
  EXPECT_EQ(HomeModel::typicalDelay(entries), 1.0);
}

TEST_F(HomeModelTest, NoticesFollowTheAccountAndTheHistorySetting) {
  QSignalSpy signIn(&model, &HomeModel::showSignInChanged);
  QSignalSpy off(&model, &HomeModel::historyOffChanged);
  EXPECT_TRUE(model.showSignIn());
  EXPECT_FALSE(model.historyOff());
  context->setSignedIn(true);
  EXPECT_FALSE(model.showSignIn());
  context->setSignedIn(false);
  EXPECT_TRUE(model.showSignIn());
  context->setKeepHistory(false);
  EXPECT_TRUE(model.historyOff());
  context->setKeepHistory(false);
  EXPECT_EQ(signIn.count(), 2);
  EXPECT_EQ(off.count(), 1);
}

TEST_F(HomeModelTest, TheCardFollowsTheStoredAccount) {
  WorkerPool workers(1);
  {
    AccountStore signedOut(executor, workers, &testing::currentClient);
    signedOut.load();
    context->followAccount(signedOut);
    EXPECT_TRUE(model.showSignIn());
  }
  AccountFile stored{"token", "ada@example.com"};
  ASSERT_TRUE(stored.write());
  AccountStore signedIn(executor, workers, &testing::currentClient);
  signedIn.load();
  context->followAccount(signedIn);
  EXPECT_FALSE(model.showSignIn());
  EXPECT_TRUE(context->signedIn());
}

TEST_F(HomeModelTest, SignInAsksTheOwnerForTheSettings) {
  QSignalSpy asked(context.get(), &HomeContext::signInRequested);
  model.signIn();
  EXPECT_EQ(asked.count(), 1);
}

TEST_F(HomeModelTest, AtMidnightTodayMovesOnAndTheTimersEndWithTheModel) {
  store->append(entry(60, "a"));
  ASSERT_TRUE(model.overview().startsWith("1 dictation today"));
  QSignalSpy day(model.entries(), &HistoryListModel::dayChanged);
  // 14:06 UTC: the next look is in at most an hour; the day turns after ten hours.
  now = Date{kNow + 10 * 3600};
  executor.advanceBy(std::chrono::hours(10));
  EXPECT_EQ(day.count(), 1);
  EXPECT_TRUE(model.overview().startsWith("0 dictations today")) << model.overview().toStdString();
  EXPECT_EQ(model.entries()->sectionTitle(model.entries()->data(model.entries()->index(0), HistoryListModel::dayKey).toString()),
            "Yesterday");
  EXPECT_EQ(executor.pending(), 1u);
  model.setContext(nullptr);
  EXPECT_EQ(executor.pending(), 0u);
}

TEST_F(HomeModelTest, AnOwnerThatGoesFirstTakesTheRowsAlong) {
  store->append(entry(0, "a"));
  ASSERT_TRUE(model.entries());
  QSignalSpy changed(&model, &HomeModel::contextChanged);
  context.reset();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.entries(), nullptr);
  EXPECT_EQ(model.context(), nullptr);
  EXPECT_EQ(executor.pending(), 0u);
  store->append(entry(0, "b"));
}

}  // namespace
}  // namespace vuro

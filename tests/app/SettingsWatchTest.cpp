#include "app/SettingsWatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Files.h"
#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeFileWatcher.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

class SettingsWatchTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  ManualExecutor executor;
  FakeFileWatcher watcher{executor};
  SettingsStore settings;
};

TEST_F(SettingsWatchTest, AChangeOnDiskReachesTheStoreUntilTheWatchEnds) {
  std::size_t changes = 0;
  Subscription counting = settings.subscribeChanges([&](const Config&) { ++changes; });
  {
    SettingsWatch watch(watcher, settings);
    EXPECT_TRUE(watch.watching());
    EXPECT_EQ(watcher.watched, Config::file());
    EXPECT_TRUE(std::filesystem::is_directory(Config::directory()));

    ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"microphone": "system"})").ok());
    watcher.change();
    executor.runUntilIdle();
    EXPECT_EQ(settings.config().microphone, "system");
    // The store's own write comes back as a change and announces nothing more.
    Config next = settings.config();
    next.locale = "bg-BG";
    ASSERT_TRUE(settings.set(next).ok());
    watcher.change();
    executor.runUntilIdle();
    EXPECT_EQ(changes, 2u);
    watcher.change();  // posted, then the watch ends before it runs
  }
  EXPECT_FALSE(watcher.watched);
  ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"microphone": "auto"})").ok());
  executor.runUntilIdle();
  watcher.change();
  executor.runUntilIdle();
  EXPECT_EQ(settings.config().microphone, "system");
}

// A broken file the user removes no longer stands in the way, and nothing is written for it.
TEST_F(SettingsWatchTest, ABrokenFileRemovedClearsItsError) {
  SettingsWatch watch(watcher, settings);
  ASSERT_TRUE(files::writeAtomically(Config::file(), "{ broken").ok());
  watcher.change();
  executor.runUntilIdle();
  ASSERT_TRUE(settings.error());
  std::filesystem::remove(Config::file());
  watcher.change();
  executor.runUntilIdle();
  EXPECT_FALSE(settings.error());
  EXPECT_FALSE(std::filesystem::exists(Config::file()));
  ASSERT_TRUE(settings.set(settings.config()).ok());
  EXPECT_FALSE(std::filesystem::exists(Config::unreadableFile()));  // nothing was left to keep
}

TEST_F(SettingsWatchTest, AFolderThatCannotBeFollowedLeavesTheStoreAsItIs) {
  watcher.failNext = "the folder cannot be followed";
  SettingsWatch watch(watcher, settings);
  EXPECT_FALSE(watch.watching());
  EXPECT_EQ(settings.config(), Config{});
}

}  // namespace
}  // namespace vuro

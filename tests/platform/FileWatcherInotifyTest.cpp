#include "platform/linux/FileWatcherInotify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/Files.h"
#include "core/SettingsStore.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/Async.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

// The settings store behind the real watch, as the application wires them.
class FileWatcherInotifyTest : public ::testing::Test {
 protected:
  FileWatcherInotifyTest() {
    fs::create_directories(Config::directory());
    auto watched = watcher.watch(Config::file(), [this] {
      ++calls;
      settings.fileChanged();
    });
    EXPECT_TRUE(watched.ok()) << watched.failure().description();
  }
  bool locale(const std::string& value) {
    return testing::runUntil(executor, [&] { return settings.config().locale == value; });
  }

  testing::TempHome home;
  ManualExecutor executor;
  SettingsStore settings;
  FileWatcherInotify watcher{executor};
  int calls = 0;
};

TEST_F(FileWatcherInotifyTest, AReplacementByRenameAndAWriteInPlaceBothReachTheStore) {
  EXPECT_EQ(settings.config().locale, "en-US");
  // An editor that saves into a copy and renames it over the file (and the program's own writes).
  ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"locale": "bg-BG"})").ok());
  EXPECT_TRUE(locale("bg-BG"));
  // One that writes the file itself.
  std::ofstream(Config::file(), std::ios::trunc) << R"({"locale": "de-DE"})";
  EXPECT_TRUE(locale("de-DE"));
  // Removed and put back, as some editors save: the settings in use stay meanwhile, nothing is
  // written in the gap, and the new file is taken.
  const int before = calls;
  fs::remove(Config::file());
  ASSERT_TRUE(testing::runUntil(executor, [&] { return calls > before; }));
  EXPECT_EQ(settings.config().locale, "de-DE");
  EXPECT_FALSE(fs::exists(Config::file()));
  std::ofstream(Config::file(), std::ios::trunc) << R"({"locale": "en-GB"})";
  EXPECT_TRUE(locale("en-GB"));
}

// An editor that creates the file and writes it later: nothing is read while it is empty.
TEST_F(FileWatcherInotifyTest, ANewFileIsReadOnceItIsClosedNotWhileItIsStillEmpty) {
  settings.load();  // writes the defaults
  fs::remove(Config::file());
  ASSERT_TRUE(testing::runUntil(executor, [&] { return calls > 0; }));
  const int seen = calls;
  {
    std::ofstream file(Config::file());
    file << "{";
    file.flush();
    testing::runFor(executor, std::chrono::milliseconds(50));
    EXPECT_EQ(calls, seen);
    EXPECT_FALSE(settings.error());
    file << R"("locale": "bg-BG"})";
  }
  EXPECT_TRUE(locale("bg-BG"));
  EXPECT_FALSE(settings.error());
}

TEST_F(FileWatcherInotifyTest, OtherFilesOfTheFolderAndChangesAfterTheStopAreNotDelivered) {
  std::ofstream(Config::directory() / "account.json") << "{}";
  ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"locale": "bg-BG"})").ok());
  ASSERT_TRUE(locale("bg-BG"));
  testing::runFor(executor, std::chrono::milliseconds(50));
  const int seen = calls;
  std::ofstream(Config::directory() / "history.jsonl") << "\n";
  testing::runFor(executor, std::chrono::milliseconds(100));
  EXPECT_EQ(calls, seen);

  watcher.stop();
  ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"locale": "de-DE"})").ok());
  testing::runFor(executor, std::chrono::milliseconds(100));
  EXPECT_EQ(calls, seen);
  EXPECT_EQ(settings.config().locale, "bg-BG");
}

TEST(FileWatcherInotify, AFolderThatIsNotThereCannotBeFollowed) {
  testing::TempHome home;
  ManualExecutor executor;
  FileWatcherInotify watcher{executor};
  auto watched = watcher.watch(home.path() / "missing" / "config.json", [] {});
  ASSERT_FALSE(watched.ok());
  EXPECT_NE(watched.failure().description().find("cannot be followed"), std::string::npos);
}

}  // namespace
}  // namespace vuro

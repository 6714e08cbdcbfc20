#include "core/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Files.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;
using testing::readText;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // An edit made outside the program: the store sees it only when it reads again.
  static void edit(const std::string& text) {
    fs::create_directories(Config::directory());
    ASSERT_TRUE(files::writeAtomically(Config::file(), text).ok());
  }

  testing::TempHome home;
  SettingsStore store;
};

TEST_F(SettingsStoreTest, ReadsOnceAndAMissingFileIsWrittenWithTheDefaults) {
  std::vector<Config> seen;
  Subscription watching = store.subscribe([&](const Config& c) { seen.push_back(c); });
  EXPECT_EQ(seen, std::vector<Config>{Config{}});
  EXPECT_FALSE(store.error());
  EXPECT_EQ(Config::decodeText(readText(Config::file())).value(), Config{});

  edit(R"({"locale": "bg-BG"})");
  store.load();  // read already: the edit waits for a reload
  EXPECT_EQ(store.config().locale, "en-US");
  store.reload();
  EXPECT_EQ(store.config().locale, "bg-BG");
  EXPECT_EQ(store.snapshot()->get().locale, "bg-BG");
  // The same settings read again (the echo of a write) announce nothing and rewrite nothing.
  store.reload();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(readText(Config::file()), R"({"locale": "bg-BG"})");

  // A file removed on disk: the defaults again, written again.
  fs::remove(Config::file());
  store.reload();
  EXPECT_EQ(store.config(), Config{});
  EXPECT_EQ(Config::decodeText(readText(Config::file())).value(), Config{});
}

// The defaults that cannot be written still serve; only a later reading says so.
TEST_F(SettingsStoreTest, DefaultsThatCannotBeWrittenServeQuietlyAtFirstAndAreToldLater) {
  fs::create_directories(Config::directory().parent_path());
  testing::writeText(Config::directory(), "x");
  EXPECT_EQ(store.config(), Config{});
  EXPECT_FALSE(store.error());
  Config next;
  next.locale = "bg-BG";
  EXPECT_FALSE(store.set(next).ok());
  store.reload();
  EXPECT_EQ(store.config().locale, "bg-BG");  // kept: the reading failed
  EXPECT_TRUE(store.error());
}

TEST_F(SettingsStoreTest, SetPublishesAndWritesTheWholeRecordOnce) {
  std::vector<std::string> microphones;
  Subscription watching = store.subscribeChanges([&](const Config& c) { microphones.push_back(c.microphone); });
  Config next;
  next.microphone = "system";
  next.vocabulary = {"Vuro"};
  ASSERT_TRUE(store.set(next).ok());
  EXPECT_EQ(microphones, std::vector<std::string>{"system"});
  EXPECT_EQ(Config::load().value(), next);
  EXPECT_EQ(store.snapshot()->get(), next);
  store.reload();  // the file watch's echo of that write
  EXPECT_EQ(microphones.size(), 1u);
}

TEST_F(SettingsStoreTest, ABrokenFileKeepsTheSettingsInUseUntilTheFirstSetMovesItAside) {
  edit(R"({"locale": "bg-BG"})");
  EXPECT_EQ(store.config().locale, "bg-BG");
  std::vector<std::optional<std::string>> errors;
  Subscription watching = store.subscribeErrorChanges([&](const auto& e) { errors.push_back(e); });

  edit("{ broken");
  store.reload();
  EXPECT_EQ(store.config().locale, "bg-BG");
  ASSERT_TRUE(store.error());
  EXPECT_EQ(store.error()->rfind("config.json cannot be read: ", 0), 0u) << *store.error();
  EXPECT_EQ(readText(Config::file()), "{ broken");
  EXPECT_FALSE(fs::exists(Config::unreadableFile()));

  Config next = store.config();
  next.cleanup = false;
  ASSERT_TRUE(store.set(next).ok());
  EXPECT_EQ(readText(Config::unreadableFile()), "{ broken");
  EXPECT_EQ(Config::load().value(), next);
  EXPECT_FALSE(store.error());
  EXPECT_EQ(errors.size(), 2u);  // set, then cleared

  // The next set writes over a file that loaded: the kept one stays as it was.
  next.cleanup = true;
  ASSERT_TRUE(store.set(next).ok());
  EXPECT_EQ(readText(Config::unreadableFile()), "{ broken");
}

TEST_F(SettingsStoreTest, AFileBrokenAtTheFirstReadingGivesTheDefaultsAndMendsOnTheNext) {
  edit(R"({"hotkey": 5})");
  EXPECT_EQ(store.config(), Config{});
  ASSERT_TRUE(store.error());
  edit(R"({"hotkey": "fn"})");
  store.reload();
  EXPECT_EQ(store.config().hotkey, "fn");
  EXPECT_FALSE(store.error());
  // Mended on disk before any set: nothing is moved aside.
  ASSERT_TRUE(store.set(store.config()).ok());
  EXPECT_FALSE(fs::exists(Config::unreadableFile()));
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheNewSettingsInUseAndReportsOnlyToTheCaller) {
  // A file in place of the data folder: nothing to read, and nothing can be written there.
  fs::create_directories(Config::directory().parent_path());
  testing::writeText(Config::directory(), "x");
  Config next;
  next.speech = "mac";
  auto written = store.set(next);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(store.config().speech, "mac");
  EXPECT_EQ(store.snapshot()->get().speech, "mac");
  EXPECT_FALSE(store.error());  // the reading was fine: dictation goes on with the new settings
}

}  // namespace
}  // namespace vuro

#include "core/Config.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

std::string readFile(const std::filesystem::path& p) { return files::readAll(p).value(); }

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

class ConfigTest : public ::testing::Test {
 protected:
  testing::TempHome home;
};

TEST_F(ConfigTest, FirstLoadWritesTheDefaultsOwnerOnly) {
  auto loaded = Config::load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, Config());
  EXPECT_EQ(Config::file(), home.path() / "Library/Application Support/Vuro/config.json");
  EXPECT_EQ(modeOf(Config::file()), 0600u);
  EXPECT_EQ(modeOf(Config::directory()), 0700u);
  std::string text = readFile(Config::file());
  // Sorted keys, one per line, slashes as they read.
  EXPECT_EQ(text,
            "{\n"
            "  \"cleanup\": true,\n"
            "  \"commandHotkey\": \"rightCommand\",\n"
            "  \"hotkey\": \"rightOption\",\n"
            "  \"keepHistory\": true,\n"
            "  \"locale\": \"en-US\",\n"
            "  \"meetingReminders\": true,\n"
            "  \"microphone\": \"auto\",\n"
            "  \"recordCallAudio\": true,\n"
            "  \"serverURL\": \"" + Config::defaultServerURL() + "\",\n"
            "  \"speech\": \"cloud\",\n"
            "  \"useAppContext\": true,\n"
            "  \"vocabulary\": []\n"
            "}\n");
  EXPECT_EQ(Config::defaultServerURL().rfind("https://", 0), 0u);
  EXPECT_NE(Config::defaultServerURL().find("/api/v1"), std::string::npos);
}

TEST_F(ConfigTest, MissingAndNullKeysTakeDefaultsAndTheFileIsNotRewritten) {
  writeFile(Config::file(), R"({"hotkey": null, "speech": "mac", "vocabulary": ["Kubernetes"], "extra": 1})");
  auto loaded = Config::load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->hotkey, "rightOption");
  EXPECT_EQ(loaded->speech, "mac");
  EXPECT_EQ(loaded->vocabulary, std::vector<std::string>{"Kubernetes"});
  EXPECT_EQ(readFile(Config::file()), R"({"hotkey": null, "speech": "mac", "vocabulary": ["Kubernetes"], "extra": 1})");
  // The unknown key is gone after the next write.
  ASSERT_TRUE(loaded->write().ok());
  EXPECT_EQ(readFile(Config::file()).find("extra"), std::string::npos);
}

TEST_F(ConfigTest, FilesOfTheWrongShapeAreReportedInTheUsersWords) {
  for (std::string text : {R"({"hotkey": 5})", "[1, 2]", "not json", R"({"vocabulary": [1]})", "",
                           R"({"cleanup": "yes"})"}) {
    writeFile(Config::file(), text);
    auto loaded = Config::load();
    ASSERT_FALSE(loaded.ok()) << text;
    ASSERT_NE(loaded.failure().vuro(), nullptr) << text;
    EXPECT_EQ(loaded.failure().vuro()->code(), VuroError::Code::badConfig);
    EXPECT_EQ(loaded.failure().description().rfind("config.json cannot be read: ", 0), 0u) << text;
    EXPECT_GT(loaded.failure().description().size(), std::string("config.json cannot be read: ").size());
  }
}

TEST_F(ConfigTest, UnreadableFileIsASystemFailureAndMissingFolderCannotBeWritten) {
  // A folder where the file should be cannot be read as a file.
  std::filesystem::create_directories(Config::file());
  auto loaded = Config::load();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.failure().vuro(), nullptr);
  std::filesystem::remove(Config::file());
  // A file in place of the data folder: the defaults cannot be written, which fails the load.
  std::filesystem::remove_all(Config::directory());
  writeFile(Config::directory(), "x");
  EXPECT_FALSE(Config::load().ok());
}

TEST_F(ConfigTest, OnlyARegularFileWithinTheBoundIsRead) {
  std::filesystem::create_directories(Config::directory());
  // A FIFO would be waited on for good; /dev/zero would be read until memory runs out.
  ASSERT_EQ(::mkfifo(Config::file().c_str(), 0600), 0);
  auto fifo = Config::load();
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.failure().description(), "Not a regular file: " + Config::file().string());
  std::filesystem::remove(Config::file());
  std::filesystem::create_symlink("/dev/zero", Config::file());
  auto device = Config::load();
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.failure().description(), "Not a regular file: " + Config::file().string());
  std::filesystem::remove(Config::file());
  writeFile(Config::file(), "{\"locale\": \"" + std::string(Config::kMaxFileBytes, 'x') + "\"}");
  auto large = Config::load();
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.failure().description(), "The file " + Config::file().string() + " is too large");
  // None of them was replaced by the defaults.
  EXPECT_GT(std::filesystem::file_size(Config::file()), Config::kMaxFileBytes);
}

struct KeysCase {
  const char* hotkey;
  const char* commandHotkey;
  std::vector<HotkeyKey> watched;
  std::optional<HotkeyKey> command;
};

TEST(ConfigKeys, WatchedKeysAndCommandKey) {
  using K = HotkeyKey;
  const KeysCase cases[] = {
      {"fn", "rightCommand", {K::fn, K::rightCommand}, K::rightCommand},
      {"rightOption", "off", {K::rightOption}, std::nullopt},
      {"rightCommand", "rightCommand", {K::rightCommand}, std::nullopt},
      {"nonsense", "rightOption", {K::rightOption}, std::nullopt},
      {"nonsense", "fn", {K::rightOption, K::fn}, K::fn},
      {"rightOption", "RightCommand", {K::rightOption}, std::nullopt},
  };
  for (const auto& c : cases) {
    Config config;
    config.hotkey = c.hotkey;
    config.commandHotkey = c.commandHotkey;
    EXPECT_EQ(config.watchedKeys(), c.watched) << c.hotkey << " " << c.commandHotkey;
    EXPECT_EQ(config.commandKey(), c.command) << c.hotkey << " " << c.commandHotkey;
  }
}

TEST(HotkeyKeyNames, RoundTripAndRejectOthers) {
  for (auto k : {HotkeyKey::rightOption, HotkeyKey::rightCommand, HotkeyKey::fn})
    EXPECT_EQ(hotkeyKeyFromRaw(rawValue(k)), k);
  for (const char* other : {"off", "", "RightOption", "fn "}) EXPECT_EQ(hotkeyKeyFromRaw(other), std::nullopt);
}

}  // namespace
}  // namespace vuro

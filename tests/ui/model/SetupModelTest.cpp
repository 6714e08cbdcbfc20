#include "ui/model/SetupModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

AudioSource source(std::string name, bool monitor) {
  AudioSource s;
  s.name = std::move(name);
  s.description = s.name;
  s.format = {48000, 2};
  s.isMonitor = monitor;
  return s;
}

class SetupModelTest : public ::testing::Test {
 protected:
  SetupModelTest() {
    audio.devicesAnswer.access = AudioAccess::granted;
    audio.devicesAnswer.sources = {source("output.monitor", true), source("mic", false)};
  }

  std::unique_ptr<SetupModel> make() {
    auto model = std::make_unique<SetupModel>(executor, audio, accessibility, settings,
                                              [this](std::vector<std::vector<std::string>> programs) {
                                                opened.push_back(std::move(programs));
                                                return Result<void>();
                                              });
    executor.runUntilIdle();
    return model;
  }

  // Edits config.json; `noticed`: the store reads it again, as its file watch makes it.
  void writeConfig(const std::string& text, bool noticed = true) {
    std::filesystem::create_directories(Config::directory());
    ASSERT_TRUE(files::writeAtomically(Config::file(), text).ok());
    if (noticed) settings.reload();
  }

  TempHome home;
  ManualExecutor executor;
  FakeAudioEngine audio{executor};
  FakeAccessibility accessibility{executor};
  SettingsStore settings;
  std::vector<std::vector<std::vector<std::string>>> opened;
};

TEST_F(SetupModelTest, TheMicrophoneIsAuthorizedWhenTheServerOffersAnInput) {
  struct Row {
    AudioAccess access;
    std::vector<AudioSource> sources;
    MicrophoneStatus expected;
  };
  const Row rows[] = {
      {AudioAccess::granted, {source("m", true), source("mic", false)}, MicrophoneStatus::authorized},
      {AudioAccess::granted, {source("m", true)}, MicrophoneStatus::restricted},  // monitors only
      {AudioAccess::granted, {}, MicrophoneStatus::restricted},
      {AudioAccess::noServer, {}, MicrophoneStatus::restricted},
      {AudioAccess::notAllowed, {source("mic", false)}, MicrophoneStatus::denied},  // the privacy switch
  };
  for (const auto& row : rows) {
    AudioDevices devices;
    devices.access = row.access;
    devices.sources = row.sources;
    EXPECT_EQ(SetupModel::status(devices), row.expected) << static_cast<int>(row.access);
  }
}

TEST_F(SetupModelTest, ReadyOnceBothPermissionsAreThere) {
  accessibility.isTrusted = false;
  auto model = make();
  EXPECT_EQ(model->microphone(), MicrophoneStatus::authorized);
  EXPECT_FALSE(model->ready());
  accessibility.isTrusted = true;
  model->refresh();
  executor.runUntilIdle();
  EXPECT_TRUE(model->ready());
}

TEST_F(SetupModelTest, AnAnnouncedTrustShowsWithoutWaitingForThePoll) {
  accessibility.isTrusted = false;
  auto model = make();
  executor.runUntilIdle();
  EXPECT_FALSE(model->accessibility());
  accessibility.setTrusted(true);
  executor.runUntilIdle();  // no time passes: no poll
  EXPECT_TRUE(model->accessibility());
}

TEST_F(SetupModelTest, WatchingPollsEverySecondWithOneTimerAndStops) {
  auto model = make();
  int changes = 0;
  auto subscription = model->state.subscribeChanges([&](const SetupModel::State&) { ++changes; });
  model->startWatching();
  model->startWatching();
  executor.runUntilIdle();
  EXPECT_EQ(executor.pending(), 1u);  // one timer
  accessibility.isTrusted = false;
  executor.advanceBy(std::chrono::milliseconds(999));
  EXPECT_TRUE(model->accessibility());
  executor.advanceBy(std::chrono::milliseconds(1));
  EXPECT_FALSE(model->accessibility());
  EXPECT_EQ(changes, 1);
  model->stopWatching();
  accessibility.isTrusted = true;
  executor.advanceBy(std::chrono::seconds(5));
  EXPECT_FALSE(model->accessibility());
  EXPECT_EQ(executor.pending(), 0u);
}

TEST_F(SetupModelTest, FollowsTheStoresKeyButNotOtherSettingsAndKeepsTheLastGoodFile) {
  writeConfig(R"({"hotkey": "rightOption", "locale": "en-US"})");
  auto model = make();
  int changes = 0;
  auto subscription = model->state.subscribeChanges([&](const SetupModel::State&) { ++changes; });
  model->startWatching();
  writeConfig(R"({"hotkey": "rightOption", "locale": "bg-BG"})");
  executor.advanceBy(std::chrono::seconds(1));
  EXPECT_EQ(changes, 0);
  writeConfig(R"({"hotkey": "rightCommand"})");
  executor.advanceBy(std::chrono::seconds(1));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(model->config().hotkey, "rightCommand");
  writeConfig("{ not json");
  executor.advanceBy(std::chrono::seconds(1));
  EXPECT_EQ(model->config().hotkey, "rightCommand");
  EXPECT_EQ(changes, 1);
  // The poll itself reads no file: an edit the store has not read yet is not seen.
  writeConfig(R"({"hotkey": "fn"})", false);
  executor.advanceBy(std::chrono::seconds(3));
  EXPECT_EQ(model->config().hotkey, "rightCommand");
}

TEST_F(SetupModelTest, AskingOpensTheDesktopsPanesAndTurnsTheAccessibilityBusOn) {
  audio.devicesAnswer.access = AudioAccess::notAllowed;
  auto model = make();
  model->allowMicrophone();
  model->allowAccessibility();  // also when already trusted
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], SetupModel::microphonePane());
  EXPECT_EQ(opened[1], SetupModel::accessibilityPane());
  EXPECT_EQ(opened[0].front(), (std::vector<std::string>{"gnome-control-center", "microphone"}));
  EXPECT_EQ(accessibility.trustRequests, 1);
}

TEST_F(SetupModelTest, AnswersAfterTheModelIsGoneAreDropped) {
  audio.holdOpens = true;
  {
    SetupModel model(executor, audio, accessibility, settings, [](std::vector<std::vector<std::string>>) {
      return Result<void>();
    });
  }
  executor.runUntilIdle();  // the posted answer finds nothing
  SUCCEED();
}

}  // namespace
}  // namespace vuro::testing

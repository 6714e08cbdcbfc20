#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "dictation/AudioInput.h"
#include "platform/fake/FakeAudioEngine.h"

namespace vuro {
namespace {

class AudioInputTest : public ::testing::Test {
 protected:
  AudioInputTest() {
    engine.devicesAnswer.sources = {FakeAudioEngine::source("bt", "bluetooth", "headset", {16000, 1}),
                                    FakeAudioEngine::source("internal", "pci", "internal", {48000, 2})};
    engine.devicesAnswer.defaultSource = "bt";
  }

  // Starts the capture and runs the executor until the start has ended.
  Result<void> start(std::string mode) {
    auto outcome = runTask(executor, input.start(std::move(mode), [this](const AudioBlock& block, float level) {
      blocks.push_back(block.frames());
      levels.push_back(level);
    }));
    EXPECT_TRUE(outcome) << "the start never ended";
    return outcome ? *outcome : Result<void>(Failure::system("not ended"));
  }

  ManualExecutor executor;
  FakeAudioEngine engine{executor};
  AudioInput input{engine};
  std::vector<std::int64_t> blocks;
  std::vector<float> levels;
};

TEST_F(AudioInputTest, ChoosesTheDeviceByTheSetting) {
  struct Case {
    const char* mode;
    const char* defaultSource;
    const char* opened;  // what was asked of the server; empty is its default input
    const char* captured;
    const char* device;
  };
  const Case cases[] = {
      {"auto", "bt", "internal", "internal", "internal microphone"},
      {"system", "bt", "", "bt", "bt microphone"},
      {"auto", "internal", "", "internal", "internal microphone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " with default " + c.defaultSource);
    engine.devicesAnswer.defaultSource = c.defaultSource;
    ASSERT_TRUE(start(c.mode));
    EXPECT_EQ(engine.opened().back(), c.opened);
    EXPECT_EQ(input.currentSource(), c.captured);
    EXPECT_EQ(input.stats(), AudioStats::named(c.device));
    input.stop();
  }
}

TEST_F(AudioInputTest, CountsEveryBlockAndHandsItOn) {
  ASSERT_TRUE(start("auto"));
  engine.deliverLevel(0.1f);
  engine.deliverLevel(0.01f);
  engine.deliverLevel(std::numeric_limits<float>::quiet_NaN());
  executor.runUntilIdle();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], 2048);
  EXPECT_NEAR(levels[0], 0.667f, 0.001f);
  EXPECT_NEAR(levels[1], 0.222f, 0.001f);
  EXPECT_EQ(levels[2], 0.0f);
  auto stats = input.stats();
  EXPECT_EQ(stats.frames, 3 * 2048);
  EXPECT_NEAR(stats.peak, 0.667f, 0.001f);
  EXPECT_EQ(stats.restarts, 0);
}

TEST_F(AudioInputTest, StopEndsDeliveryAndKeepsStatistics) {
  AudioInput never(engine);
  never.stop();
  never.stop();
  EXPECT_EQ(never.stats(), AudioStats{});

  ASSERT_TRUE(start("system"));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  input.stop();
  input.stop();
  engine.deliverLevel(0.5f);  // the capture is gone: nothing is handed over
  executor.runUntilIdle();
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_FALSE(input.capturing());
  EXPECT_TRUE(engine.capturing().empty());
  EXPECT_EQ(input.stats().frames, 2048);
  EXPECT_EQ(input.stats().device, "bt microphone");
}

TEST_F(AudioInputTest, StartFailures) {
  struct Case {
    const char* name;
    std::function<void(FakeAudioEngine&)> script;
    std::string message;
  };
  const Case cases[] = {
      {"no input at all", [](FakeAudioEngine& e) { e.devicesAnswer.sources.clear(); }, "No microphone found"},
      {"input without a usable format",
       [](FakeAudioEngine& e) { e.devicesAnswer.sources[0].format = {0, 1}; }, "No microphone found"},
      {"the server's failure is passed on",
       [](FakeAudioEngine& e) { e.openFailures.push_back(Failure::system("The sound server cannot be reached: x")); },
       "The sound server cannot be reached: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioEngine failing(executor);
    failing.devicesAnswer = engine.devicesAnswer;
    c.script(failing);
    AudioInput mic(failing);
    auto outcome = runTask(executor, mic.start("system", [](const AudioBlock&, float) {}));
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->failure().description(), c.message);
    EXPECT_FALSE(mic.capturing());
    mic.stop();
  }
}

TEST_F(AudioInputTest, StopDuringStartClosesTheCaptureWhenItOpens) {
  engine.holdOpens = true;
  std::optional<Result<void>> started;
  {
    TaskScope scope(executor);
    auto run = [](AudioInput* mic, std::optional<Result<void>>* out) -> Task<void> {
      out->emplace(co_await mic->start("auto", [](const AudioBlock&, float) { ADD_FAILURE() << "block after stop"; }));
    };
    scope.spawn(run(&input, &started));
    executor.runUntilIdle();
    EXPECT_FALSE(started);
    input.stop();
    engine.releaseOpens();
    executor.runUntilIdle();
    engine.deliverLevel(0.5f);
    executor.runUntilIdle();
  }
  ASSERT_TRUE(started);
  EXPECT_TRUE(*started);
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(AudioInputTest, ConfigurationChangesReattach) {
  ASSERT_TRUE(start("auto"));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();

  // The headset stays the default: the capture keeps the built-in microphone it chose.
  engine.change();
  executor.runUntilIdle();
  EXPECT_EQ(input.currentSource(), "internal");
  EXPECT_EQ(engine.opened().size(), 2u);
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  EXPECT_EQ(blocks.size(), 2u);

  // A re-attach that fails is counted and dropped: no more blocks come.
  engine.openFailures = {Failure::system("gone"), Failure::system("gone")};
  engine.change();
  executor.runUntilIdle();
  EXPECT_FALSE(input.capturing());
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  auto stats = input.stats();
  EXPECT_EQ(stats.restarts, 2);
  EXPECT_EQ(stats.frames, 2 * 2048);
  EXPECT_EQ(stats.device, "internal microphone");
}

TEST_F(AudioInputTest, ChosenDeviceGoneFallsBackToTheDefault) {
  ASSERT_TRUE(start("auto"));
  engine.devicesAnswer.sources.pop_back();  // the built-in microphone disappears
  engine.change();
  executor.runUntilIdle();
  EXPECT_EQ(input.currentSource(), "bt");
  EXPECT_EQ(input.stats().restarts, 1);
  EXPECT_EQ(input.stats().device, "internal microphone");
}

TEST_F(AudioInputTest, ChangesAfterStopAreIgnoredAndRestartResets) {
  ASSERT_TRUE(start("system"));
  engine.deliverLevel(0.5f);
  engine.change();
  input.stop();
  executor.runUntilIdle();
  EXPECT_EQ(input.stats().restarts, 0);
  EXPECT_EQ(engine.opened().size(), 1u);

  // A second start (the note recorder's retry) begins afresh.
  ASSERT_TRUE(start("auto"));
  EXPECT_EQ(input.stats(), AudioStats::named("internal microphone"));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  EXPECT_EQ(input.stats().frames, 2048);
}

TEST_F(AudioInputTest, DeviceNamesLoseControlCharacters) {
  engine.devicesAnswer.sources[0].description = "Evil\r\nlog=forged\x1b]0;title\x07";
  ASSERT_TRUE(start("system"));
  EXPECT_EQ(input.stats().device, "Evillog=forged]0;title");
  EXPECT_EQ(input.stats().summary().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vuro

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/async/RunLoopExecutor.h"
#include "notes/SystemAudioCapture.h"
#include "platform/linux/AudioEnginePulse.h"
#include "tests/platform/PulseTestSupport.h"

namespace vuro::testing::notes {
namespace {

float peakOf(const std::vector<AudioBlock>& blocks) {
  float peak = 0;
  for (const auto& block : blocks) {
    for (float s : block.samples) peak = std::max(peak, std::fabs(s));
  }
  return peak;
}

TEST(SystemAudioPulseTest, HearsWhatThisComputerPlays) {
  pulse::requireServer();
  RunLoopExecutor loop;
  AudioEnginePulse engine(loop);
  SystemAudioCapture capture(engine);
  std::vector<AudioBlock> blocks;
  auto problem = pulse::await(loop, capture.start([&](AudioBlock block) { blocks.push_back(std::move(block)); }));
  ASSERT_TRUE(problem) << "no answer from the sound server";
  ASSERT_EQ(*problem, std::nullopt) << (*problem)->message();
  ASSERT_TRUE(capture.source());
  EXPECT_EQ(capture.source()->name, "feed.monitor");
  EXPECT_TRUE(capture.source()->isMonitor);
  EXPECT_EQ(capture.format()->sampleRate, 48000);

  // Silence first: the monitor carries nothing while nothing plays.
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return blocks.size() >= 4; }));
  EXPECT_LT(peakOf(blocks), 0.01f);
  blocks.clear();
  auto player = pulse::playSpeech();
  ASSERT_TRUE(player->started());
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return peakOf(blocks) > 0.05f; })) << "the monitor heard nothing";
  player->wait();
  capture.stop();
  std::size_t after = blocks.size();
  pulse::runUntil(loop, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(blocks.size(), after);
}

TEST(SystemAudioPulseTest, NoSoundServer) {
  ::setenv("PULSE_SERVER", "unix:" VURO_PULSE_DIR "/missing-socket", 1);
  RunLoopExecutor loop;
  AudioEnginePulse engine(loop);
  SystemAudioCapture capture(engine);
  auto problem = pulse::await(loop, capture.start([](AudioBlock) {}));
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, std::optional<SystemAudioError>(SystemAudioError::noServer()));
  EXPECT_FALSE(capture.capturing());
}

}  // namespace
}  // namespace vuro::testing::notes

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// What a command of the sound server's tools printed, when it succeeded.
std::optional<std::string> output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
  if (::pclose(pipe) != 0) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Headphones plugged in during a call, then pulled out: the capture follows the default
// output both times (the second time its stream is gone with the output) and blocks go on.
TEST(SystemAudioPulseTest, FollowsTheDefaultOutputAndAMonitorThatWentAway) {
  pulse::requireServer();
  RunLoopExecutor loop;
  AudioEnginePulse engine(loop);
  SystemAudioCapture capture(engine);
  std::size_t blocks = 0;
  int reattached = 0;
  std::optional<SystemAudioError> stopped;
  auto problem = pulse::await(loop, capture.start([&](AudioBlock) { ++blocks; },
                                                  [&](std::optional<SystemAudioError> e) {
                                                    if (e) stopped = e;
                                                    else ++reattached;
                                                  }));
  ASSERT_TRUE(problem && !*problem);
  ASSERT_EQ(capture.source()->name, "feed.monitor");
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return blocks >= 2; }));

  auto module = output("pactl load-module module-null-sink sink_name=vuro_headphones rate=44100");
  ASSERT_TRUE(module) << "no second output";
  struct Restore {
    std::string module;
    ~Restore() {
      pulse::run({"pactl", "set-default-sink", "feed"});
      pulse::run({"pactl", "unload-module", module});
    }
  } restore{*module};
  ASSERT_TRUE(pulse::run({"pactl", "set-default-sink", "vuro_headphones"}));
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return capture.source() && capture.source()->name == "vuro_headphones.monitor"; }))
      << "still on " << (capture.source() ? capture.source()->name : "nothing");
  EXPECT_EQ(capture.format()->sampleRate, 44100);
  std::size_t before = blocks;
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return blocks >= before + 2; })) << "no blocks from the new output";

  ASSERT_TRUE(pulse::run({"pactl", "unload-module", *module}));
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return capture.source() && capture.source()->name == "feed.monitor"; }))
      << "still on " << (capture.source() ? capture.source()->name : "nothing");
  before = blocks;
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return blocks >= before + 2; })) << "no blocks after the output went away";
  EXPECT_GE(reattached, 2);
  EXPECT_FALSE(stopped);
  capture.stop();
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

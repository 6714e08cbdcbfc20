#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/Note.h"
#include "core/async/RunLoopExecutor.h"
#include "core/async/WorkerPool.h"
#include "notes/NoteRecorder.h"
#include "platform/fake/FakeSpeechRecognizer.h"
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
  pulse::FromAudio<std::vector<AudioBlock>> heard;
  auto problem = pulse::await(loop, capture.start([&](AudioBlock block) {
    heard.with([&](std::vector<AudioBlock>& all) { all.push_back(std::move(block)); });
  }));
  auto count = [&] { return heard.with([](std::vector<AudioBlock>& all) { return all.size(); }); };
  auto peak = [&] { return heard.with([](std::vector<AudioBlock>& all) { return peakOf(all); }); };
  ASSERT_TRUE(problem) << "no answer from the sound server";
  ASSERT_EQ(*problem, std::nullopt) << (*problem)->message();
  ASSERT_TRUE(capture.source());
  EXPECT_EQ(capture.source()->name, "feed.monitor");
  EXPECT_TRUE(capture.source()->isMonitor);
  EXPECT_EQ(capture.format()->sampleRate, 48000);

  // Silence first: the monitor carries nothing while nothing plays.
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return count() >= 4; }));
  EXPECT_LT(peak(), 0.01f);
  heard.with([](std::vector<AudioBlock>& all) { all.clear(); });
  auto player = pulse::playSpeech();
  ASSERT_TRUE(player->started());
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return peak() > 0.05f; })) << "the monitor heard nothing";
  player->wait();
  capture.stop();
  std::size_t after = count();
  pulse::runUntil(loop, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(count(), after);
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
  std::atomic<std::size_t> blocks = 0;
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
  std::size_t before = blocks.load();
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

Task<bool> startBoth(NoteRecorder* recorder) {
  Config config;
  config.microphone = "system";
  config.recordCallAudio = true;
  auto starting = recorder->start(Note{}, config);
  auto result = co_await std::move(starting);
  co_return result.ok() && !recorder->callProblem.get();
}

Task<NoteRecorder::Stopped> stopBoth(NoteRecorder* recorder) {
  auto stopping = recorder->stop();
  co_return co_await std::move(stopping);
}

std::size_t fedOf(const FakeSpeechRecognizer& speech, std::size_t stream) {
  auto opened = speech.opened();
  return stream < opened.size() ? opened[stream].samples : 0;
}

// The window's thread hangs for two seconds in the middle of a two-sided recording (the
// stall is the sleep): both sides go on being measured, converted and fed to their
// recognizers meanwhile, and everything the microphone heard reached its recognizer.
TEST(NoteRecorderPulseTest, AStalledMainThreadLosesNoAudio) {
  pulse::requireServer();
  RunLoopExecutor loop;
  WorkerPool workers(2);
  AudioEnginePulse engine(loop);
  FakeSpeechRecognizer speech;
  NoteRecorder recorder(loop, workers, engine, speech);
  auto started = pulse::await(loop, startBoth(&recorder));
  ASSERT_TRUE(started && *started) << "the two sides did not start";
  ASSERT_EQ(speech.opened().size(), 2u);
  ASSERT_TRUE(pulse::runUntil(loop, [&] { return fedOf(speech, 0) > 0 && fedOf(speech, 1) > 0; }));

  const std::size_t me = fedOf(speech, 0), them = fedOf(speech, 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Fed while the main thread slept: most of two seconds at 16 kHz, per side.
  EXPECT_GT(fedOf(speech, 0) - me, 24000u);
  EXPECT_GT(fedOf(speech, 1) - them, 24000u);

  auto stopped = pulse::await(loop, stopBoth(&recorder));
  ASSERT_TRUE(stopped);
  const AudioStats& mic = recorder.micStats.get();
  // Every measured block of the microphone (48 kHz) reached its recognizer at 16 kHz.
  const auto expected = static_cast<double>(mic.frames) / 3.0;
  EXPECT_NEAR(static_cast<double>(fedOf(speech, 0)), expected, AudioEngine::kBlockFrames / 3.0) << mic.summary();
  ASSERT_TRUE(recorder.callStats.get());
  EXPECT_NEAR(static_cast<double>(fedOf(speech, 1)), static_cast<double>(recorder.callStats.get()->frames) / 3.0,
              AudioEngine::kBlockFrames / 3.0);
  EXPECT_GE(static_cast<double>(mic.frames) / 48000.0, 2.0);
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

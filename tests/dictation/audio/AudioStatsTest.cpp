#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "dictation/AudioInput.h"
#include "dictation/AudioStats.h"

namespace vuro {
namespace {

struct StatsCase {
  AudioStats stats;
  const char* summary;
  const char* silence;
};

TEST(AudioStatsTest, SummaryAndSilenceMessage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const StatsCase cases[] = {
      {AudioStats{}, "device=\"?\" frames=0 peak=0.00 restarts=0", "The microphone (?) sent no sound"},
      {{"Built-in", 1000, 0.149f, 0}, "device=\"Built-in\" frames=1000 peak=0.15 restarts=0",
       "The microphone (Built-in) is very quiet: nothing heard"},
      {{"Built-in", 1000, 0.15f, 2}, "device=\"Built-in\" frames=1000 peak=0.15 restarts=2", "No words recognized"},
      {{"Built-in", 0, 0.9f, 0}, "device=\"Built-in\" frames=0 peak=0.90 restarts=0",
       "The microphone (Built-in) sent no sound"},
      // A level that is not finite counts as 0.
      {{"Mic", 4096, nan, 0}, "device=\"Mic\" frames=4096 peak=0.00 restarts=0",
       "The microphone (Mic) is very quiet: nothing heard"},
      // A peer's name cannot break a log line or the panel.
      {{"Head\nset\x1b[31m\x7f", 5, 1, 0}, "device=\"Headset[31m\" frames=5 peak=1.00 restarts=0",
       "No words recognized"},
      // Nor can a quote end the value early.
      {{"Desk\" peak=\"1", 5, 1, 0}, "device=\"Desk' peak='1\" frames=5 peak=1.00 restarts=0",
       "No words recognized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(c.stats.summary(), c.summary);
    EXPECT_EQ(c.stats.silenceMessage(), c.silence);
  }
}

TEST(AudioStatsTest, SilenceFloorAndCounting) {
  AudioStats stats = AudioStats::named("\tPhone\r");
  EXPECT_EQ(stats.device, "Phone");
  EXPECT_EQ(AudioStats::named("").device, "?");
  EXPECT_TRUE(stats.silent());

  stats.count(2048, 0.5f);
  stats.count(2048, 0.2f);  // the peak only rises
  stats.count(2048, std::numeric_limits<float>::quiet_NaN());
  stats.count(2048, std::numeric_limits<float>::infinity());
  stats.count(0, 0.9f);  // an empty block still reports its level, adds no frames
  EXPECT_EQ(stats.frames, 4 * 2048);
  EXPECT_FLOAT_EQ(stats.peak, 0.9f);
  EXPECT_FALSE(stats.silent());

  AudioStats quiet{"Mic", 1000, 0.149f, 0};
  EXPECT_TRUE(quiet.silent());
  quiet.peak = 0.15f;
  EXPECT_FALSE(quiet.silent());
}

AudioBlock sine(double amplitude, int channels = 1, double frequency = 440) {
  AudioBlock block;
  block.format = {48000, channels};
  for (int i = 0; i < 2048; ++i) {
    auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / 48000));
    for (int c = 0; c < channels; ++c) block.samples.push_back(c == 0 ? v : 0.0f);
  }
  return block;
}

AudioBlock constant(float value, int frames = 2048) {
  AudioBlock block;
  block.format = {48000, 1};
  block.samples.assign(static_cast<std::size_t>(frames), value);
  return block;
}

TEST(LoudnessTest, DecibelScaleOfChannelZero) {
  struct Case {
    const char* name;
    AudioBlock block;
    float level;
  };
  AudioBlock broken = constant(0.5f);
  broken.samples[7] = std::numeric_limits<float>::quiet_NaN();
  AudioBlock stereoQuietLeft = sine(0.0, 2);
  for (std::size_t i = 1; i < stereoQuietLeft.samples.size(); i += 2) stereoQuietLeft.samples[i] = 1.0f;
  const Case cases[] = {
      {"silence", constant(0.0f), 0.0f},
      {"full-scale sine", sine(1.0), 1.0f},
      {"rms 0.1", constant(0.1f), 0.6667f},
      {"rms 0.01", constant(0.01f), 0.2222f},
      {"-50 dBFS floor", constant(0.00316f), 0.0f},
      {"empty block", constant(0.5f, 0), 0.0f},
      {"sample not a number", broken, 0.0f},
      {"only channel 0 counts", stereoQuietLeft, 0.0f},
      {"no channels", AudioBlock{{48000, 0}, {0.5f, 0.5f}}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(AudioInput::loudness(c.block), c.level, 0.001f);
  }
}

}  // namespace
}  // namespace vuro

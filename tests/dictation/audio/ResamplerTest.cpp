#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dictation/Resampler.h"

namespace vuro {
namespace {

constexpr AudioFormat kTarget{16000, 1};

// Blocks of a sine in every channel, continuing across blocks.
struct SineSource {
  AudioFormat format;
  double frequency;
  double amplitude = 0.5;
  std::int64_t at = 0;

  AudioBlock next(int frames = 2048) {
    AudioBlock block;
    block.format = format;
    for (int i = 0; i < frames; ++i, ++at) {
      auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(at) /
                                                       format.sampleRate));
      for (int c = 0; c < format.channels; ++c) block.samples.push_back(v);
    }
    return block;
  }
};

double rms(const std::vector<float>& samples, std::size_t skip) {
  double sum = 0;
  for (std::size_t i = skip; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() - skip));
}

TEST(ResamplerTest, FrameCountsFollowTheRatio) {
  struct Case {
    AudioFormat input;
    std::int64_t capacity;
  };
  const Case cases[] = {{{48000, 2}, 714}, {{44100, 1}, 775}, {{16000, 1}, 2080}, {{8000, 1}, 4128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.sampleRate);
    EXPECT_EQ(Resampler::capacity(c.input, kTarget, 2048), c.capacity);
    Resampler resampler(kTarget);
    SineSource source{c.input, 440};
    std::int64_t total = 0;
    for (int i = 0; i < 20; ++i) {
      auto out = resampler.convert(source.next());
      ASSERT_TRUE(out);
      EXPECT_EQ(out->format, kTarget);
      EXPECT_LE(out->frames(), c.capacity);
      EXPECT_NEAR(static_cast<double>(out->frames()), 2048.0 * 16000 / c.input.sampleRate, 1.0);
      total += out->frames();
    }
    // Nothing is lost or made up over a long run.
    EXPECT_NEAR(static_cast<double>(total), 20 * 2048.0 * 16000 / c.input.sampleRate, 1.0);
    EXPECT_EQ(resampler.convertersMade(), 1);
  }
}

TEST(ResamplerTest, KeepsSpeechBandAndRemovesWhatCannotBeRepresented) {
  struct Case {
    double frequency;
    double minGain;
    double maxGain;
  };
  // 16 kHz holds up to 8 kHz: speech passes unchanged, a 12 kHz whistle must not fold back.
  const Case cases[] = {{300, 0.97, 1.03}, {3000, 0.97, 1.03}, {12000, 0.0, 0.01}, {20000, 0.0, 0.01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    Resampler resampler(kTarget);
    SineSource source{{48000, 1}, c.frequency};
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
      auto block = resampler.convert(source.next());
      if (block) out.insert(out.end(), block->samples.begin(), block->samples.end());
    }
    double gain = rms(out, 200) / (0.5 / std::numbers::sqrt2);
    EXPECT_GE(gain, c.minGain);
    EXPECT_LE(gain, c.maxGain);
  }
}

TEST(ResamplerTest, MixesChannelsAndPassesEqualRatesThrough) {
  Resampler resampler(kTarget);
  AudioBlock stereo{{16000, 2}, {0.2f, 0.4f, -1.0f, 1.0f, 0.5f, 0.5f}};
  auto out = resampler.convert(stereo);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->samples.size(), 3u);
  EXPECT_FLOAT_EQ(out->samples[0], 0.3f);
  EXPECT_FLOAT_EQ(out->samples[1], 0.0f);
  EXPECT_FLOAT_EQ(out->samples[2], 0.5f);
}

TEST(ResamplerTest, NewInputFormatMakesNewConverter) {
  Resampler resampler(kTarget);
  SineSource first{{48000, 1}, 440};
  SineSource second{{44100, 2}, 440};
  ASSERT_TRUE(resampler.convert(first.next()));
  ASSERT_TRUE(resampler.convert(first.next()));
  EXPECT_EQ(resampler.convertersMade(), 1);
  auto changed = resampler.convert(second.next());
  ASSERT_TRUE(changed);
  EXPECT_EQ(resampler.convertersMade(), 2);
  EXPECT_NEAR(static_cast<double>(changed->frames()), 2048.0 * 16000 / 44100, 1.0);

  // Unusable input gives nothing and leaves the converter alone.
  EXPECT_FALSE(resampler.convert(AudioBlock{{0, 1}, {0.1f}}));
  EXPECT_FALSE(resampler.convert(AudioBlock{{44100, 2}, {}}));
  EXPECT_EQ(resampler.convertersMade(), 2);
}

}  // namespace
}  // namespace vuro

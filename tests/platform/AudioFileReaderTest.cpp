#include "platform/linux/AudioFileReaderFfmpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/SpeechFixtures.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace speech = testing::speech;

std::vector<float> readAll(AudioFileReader& reader, const std::filesystem::path& file) {
  std::vector<float> all;
  auto r = reader.read(file, [&](std::span<const float> s) -> Result<void> {
    all.insert(all.end(), s.begin(), s.end());
    return {};
  });
  EXPECT_TRUE(r.ok()) << r.failure().description();
  return all;
}

TEST(AudioFileReader, A16kHzMonoFileComesThroughUnchanged) {
  testing::TempHome home;
  AudioFileReaderFfmpeg reader;
  auto raw = speech::readRaw(speech::kData / "goforward.raw");
  auto samples = readAll(reader, speech::goForwardWav(home.path()));
  ASSERT_EQ(samples.size(), raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(samples[i], static_cast<float>(raw[i]) / 32768.0f) << i;
}

TEST(AudioFileReader, MixesDownAndResamplesTo16kHzMono) {
  testing::TempHome home;
  AudioFileReaderFfmpeg reader;
  // Two seconds of 44.1 kHz stereo: a tone on the left, silence on the right.
  std::vector<std::int16_t> stereo;
  for (int i = 0; i < 88200; ++i) {
    stereo.push_back(static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
    stereo.push_back(0);
  }
  auto file = home.path() / "tone.wav";
  speech::writeWav(file, stereo, 44100, 2);
  auto samples = readAll(reader, file);
  EXPECT_NEAR(static_cast<double>(samples.size()), 32000, 32);
  double energy = 0;
  for (float s : samples) energy += static_cast<double>(s) * s;
  EXPECT_GT(std::sqrt(energy / samples.size()), 0.05);  // the left channel is heard
}

TEST(AudioFileReader, LoudInputStaysWithinFullScale) {
  testing::TempHome home;
  AudioFileReaderFfmpeg reader;
  // A full-scale square wave on both channels at 8 kHz: mixed and resampled, it rings past 1.
  std::vector<std::int16_t> stereo;
  for (int i = 0; i < 16000; ++i) {
    const std::int16_t v = (i / 4) % 2 ? std::int16_t{32767} : std::int16_t{-32768};
    stereo.push_back(v);
    stereo.push_back(v);
  }
  auto file = home.path() / "square.wav";
  speech::writeWav(file, stereo, 8000, 2);
  auto samples = readAll(reader, file);
  ASSERT_FALSE(samples.empty());
  EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 1.0f);
  EXPECT_GE(*std::min_element(samples.begin(), samples.end()), -1.0f);
}

TEST(AudioFileReader, ARateNoRecordingHasIsRefusedBeforeTheResamplerIsBuilt) {
  testing::TempHome home;
  AudioFileReaderFfmpeg reader;
  auto file = home.path() / "fast.wav";
  speech::writeWav(file, std::vector<std::int16_t>(4000, 100), 1000000000, 1);
  auto r = reader.read(file, [](std::span<const float>) -> Result<void> { return {}; });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().description(), "The audio cannot be converted: its sample rate of 1000000000 Hz is not supported");
}

TEST(AudioFileReader, ASinkFailureStopsTheReading) {
  testing::TempHome home;
  AudioFileReaderFfmpeg reader;
  int calls = 0;
  auto r = reader.read(speech::goForwardWav(home.path()), [&](std::span<const float>) -> Result<void> {
    ++calls;
    return Failure::system("enough");
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().description(), "enough");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vuro

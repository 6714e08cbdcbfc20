#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "dictation/Transcriber.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "tests/dictation/speech/SpeechFixtures.h"

namespace vuro {
namespace {

namespace speech = testing::speech;

std::vector<float> asFloats(const std::vector<std::int16_t>& samples) {
  std::vector<float> out;
  for (auto s : samples) out.push_back(static_cast<float>(s) / 32768.0f);
  return out;
}

// What every recognizer promises, so the fake cannot drift from the real one.
class SpeechRecognizerContract : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<SpeechRecognizer> make() {
    if (GetParam() == "Fake") return std::make_unique<FakeSpeechRecognizer>();
    return std::make_unique<SpeechPocketsphinx>();
  }
};

TEST_P(SpeechRecognizerContract, OneRecognitionFromOpenToFinish) {
  auto recognizer = make();
  EXPECT_EQ(recognizer->supportedLocale("en-US"), "en-US");
  EXPECT_EQ(recognizer->supportedLocale("xx-XX"), std::nullopt);
  EXPECT_TRUE(recognizer->hasModel("en-US"));
  ASSERT_TRUE(recognizer->prepare("en-US").ok());

  auto stream = recognizer->open("en-US", {});
  ASSERT_TRUE(stream.ok());
  std::vector<float> silence(16000, 0.0f);
  EXPECT_TRUE((*stream)->feed(silence).ok());
  auto results = (*stream)->finish();
  ASSERT_TRUE(results.ok());
  EXPECT_TRUE(results->empty());
  EXPECT_FALSE((*stream)->feed(silence).ok());
  EXPECT_FALSE((*stream)->finish().ok());
}

INSTANTIATE_TEST_SUITE_P(Backends, SpeechRecognizerContract, ::testing::Values("Fake", "Pocketsphinx"),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

TEST(SpeechPocketsphinx, CutsUtterancesAtPausesWhileTheAudioComes) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  // Broken samples count as silence.
  std::vector<float> pause(16000, 0.0f);
  pause[10] = std::numeric_limits<float>::quiet_NaN();
  pause[20] = std::numeric_limits<float>::infinity();
  auto stream = recognizer.open("en-US", {}).value();
  for (const auto* part : {&words, &pause, &words, &pause}) {
    // Blocks of the size a microphone delivers after conversion.
    for (std::size_t i = 0; i < part->size(); i += 683) {
      auto n = std::min<std::size_t>(683, part->size() - i);
      ASSERT_TRUE(stream->feed(std::span<const float>(part->data() + i, n)).ok());
    }
  }
  auto results = stream->finish().value();
  EXPECT_EQ(results, (std::vector<std::string>{speech::kGoForwardWords, speech::kGoForwardWords}));
}

TEST(SpeechPocketsphinx, RecognitionsOnTwoThreadsEachHearTheirOwnAudio) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  std::vector<float> silence(words.size(), 0.0f);
  std::vector<std::string> heard(2);
  auto recognize = [&](int i) {
    auto stream = recognizer.open("en-US", {}).value();
    (void)stream->feed(i == 0 ? words : silence);
    heard[i] = Transcriber::collect(stream->finish().value());
  };
  std::thread a(recognize, 0), b(recognize, 1);
  a.join();
  b.join();
  EXPECT_EQ(heard[0], speech::kGoForwardWords);
  EXPECT_EQ(heard[1], "");
  // A decoder freed by both is used again.
  auto again = recognizer.open("en-US", {}).value();
  ASSERT_TRUE(again->feed(words).ok());
  EXPECT_EQ(Transcriber::collect(again->finish().value()), speech::kGoForwardWords);
}

}  // namespace
}  // namespace vuro

#include "dictation/LiveDictation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/async/ManualExecutor.h"
#include "dictation/Resampler.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "tests/support/Async.h"

namespace vuro {
namespace {

using testing::into;

AudioBlock tone(float value) {
  AudioBlock block;
  block.format = {48000, 1};
  block.samples.assign(AudioEngine::kBlockFrames, value);
  return block;
}

class LiveDictationTest : public ::testing::Test {
 protected:
  LiveDictationTest() {
    m_engine.devicesAnswer.access = AudioAccess::granted;
    m_engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "usb", "microphone")};
    m_engine.devicesAnswer.defaultSource = "mic";
  }

  // Runs the executor until `done` holds; the recognizer's worker posts into it meanwhile.
  void runUntil(const std::function<bool()>& done) { ASSERT_TRUE(testing::runUntil(m_executor, done)); }

  Result<void> awaitSetup(LiveDictation& live) {
    std::optional<Result<void>> out;
    m_scope.spawn(into(live.setup(), &out));
    runUntil([&] { return out.has_value(); });
    return out.value_or(Failure::system("no setup"));
  }

  Result<std::string> finish(LiveDictation& live) {
    std::optional<Result<std::string>> out;
    m_scope.spawn(into(live.finish(), &out));
    runUntil([&] { return out.has_value(); });
    return out.value_or(Failure::system("not finished"));
  }

  ManualExecutor m_executor;
  WorkerPool m_pool{2};
  FakeAudioEngine m_engine{m_executor};
  FakeSpeechRecognizer m_speech;
  TaskScope m_scope{m_executor};
};

TEST_F(LiveDictationTest, RecognizesEveryBlockAlsoThoseBeforeTheRecognizerOpened) {
  FakeSpeechRecognizer::Script script;
  script.results = {"hello ", " world"};
  m_speech.setScript(script);
  std::promise<void> opening;
  auto held = opening.get_future().share();
  m_speech.onOpen([held] { held.wait(); });

  LiveDictation live(m_executor, m_pool, m_engine, m_speech);
  std::vector<float> levels;
  live.start("en-US", {"Vuro"}, "auto", [&](float level) { levels.push_back(level); });
  runUntil([&] { return m_engine.capturing().size() == 1; });

  // Blocks arrive while the recognizer is still opening: they wait and come through in order.
  for (float v : {0.1f, 0.2f, 0.3f}) m_engine.deliver(tone(v));
  m_executor.runUntilIdle();
  opening.set_value();
  ASSERT_TRUE(awaitSetup(live).ok());
  m_engine.deliver(tone(0.4f));
  m_executor.runUntilIdle();

  auto text = finish(live);
  ASSERT_TRUE(text.ok()) << text.failure().description();
  EXPECT_EQ(*text, "Hello world.");
  EXPECT_EQ(levels.size(), 4u);
  EXPECT_TRUE(m_engine.capturing().empty());

  Resampler reference(AudioFormat{16000, 1});
  std::size_t expected = 0;
  for (float v : {0.1f, 0.2f, 0.3f, 0.4f}) expected += reference.convert(tone(v))->samples.size();
  auto opened = m_speech.opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].samples, expected);
  EXPECT_EQ(opened[0].vocabulary, std::vector<std::string>{"Vuro"});
  EXPECT_TRUE(opened[0].finished);
  EXPECT_EQ(live.mic().stats().frames, 4 * AudioEngine::kBlockFrames);
}

TEST_F(LiveDictationTest, ASetupFailureIsReportedAndFinishStopsTheMicrophone) {
  struct Case {
    const char* name;
    std::function<void(FakeSpeechRecognizer::Script&, FakeAudioEngine&)> arrange;
    std::string locale;
    std::string message;
    bool micOpened;
  };
  const std::vector<Case> cases = {
      {"unsupported locale", [](auto&, auto&) {}, "xx-XX", "This computer's speech recognition does not support xx-XX", false},
      {"model missing", [](auto& s, auto&) { s.modelInstalled = false; }, "en-US", "The speech recognition model is missing", false},
      {"microphone", [](auto&, auto& e) { e.openFailures.push_back(VuroError::noMicrophone()); }, "en-US", "No microphone found", true},
      {"recognizer", [](auto& s, auto&) { s.openFailure = Failure::system("decoder broke"); }, "en-US", "decoder broke", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioEngine engine(m_executor);
    engine.devicesAnswer = m_engine.devicesAnswer;
    FakeSpeechRecognizer::Script script;
    c.arrange(script, engine);
    FakeSpeechRecognizer speech(script);
    LiveDictation live(m_executor, m_pool, engine, speech);
    live.start(c.locale, {}, "auto", nullptr);
    auto setup = awaitSetup(live);
    ASSERT_FALSE(setup.ok());
    EXPECT_EQ(setup.failure().description(), c.message);
    EXPECT_EQ(!engine.opened().empty(), c.micOpened);
    auto text = finish(live);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.failure().description(), c.message);
    EXPECT_FALSE(live.mic().capturing());
    EXPECT_TRUE(engine.capturing().empty());
    EXPECT_TRUE(speech.opened().empty());
  }
}

TEST_F(LiveDictationTest, FinishDuringSetupWaitsForItThenStops) {
  m_engine.holdOpens = true;
  FakeSpeechRecognizer::Script script;
  script.results = {"quick"};
  m_speech.setScript(script);
  LiveDictation live(m_executor, m_pool, m_engine, m_speech);
  live.start("en-US", {}, "auto", nullptr);
  std::optional<Result<std::string>> text;
  m_scope.spawn(into(live.finish(), &text));
  m_executor.runUntilIdle();
  EXPECT_FALSE(text.has_value());
  m_engine.releaseOpens();
  runUntil([&] { return text.has_value(); });
  EXPECT_EQ(text->value(), "Quick.");
  EXPECT_TRUE(m_engine.capturing().empty());
}

TEST_F(LiveDictationTest, NeverStartedFinishesEmptyAndCancelsQuietly) {
  LiveDictation live(m_executor, m_pool, m_engine, m_speech);
  EXPECT_EQ(finish(live).value(), "");
  EXPECT_TRUE(awaitSetup(live).ok());
  LiveDictation other(m_executor, m_pool, m_engine, m_speech);
  other.cancel();
  m_executor.runUntilIdle();
  EXPECT_TRUE(m_engine.opened().empty());
}

TEST_F(LiveDictationTest, CancelStopsTheMicrophoneAndDropsTheRecognition) {
  LiveDictation live(m_executor, m_pool, m_engine, m_speech);
  live.start("en-US", {}, "auto", nullptr);
  ASSERT_TRUE(awaitSetup(live).ok());
  m_engine.deliver(tone(0.2f));
  m_executor.runUntilIdle();
  live.cancel();
  runUntil([&] { return m_speech.opened().at(0).closed; });
  EXPECT_FALSE(m_speech.opened()[0].finished);
  EXPECT_TRUE(m_engine.capturing().empty());
  m_engine.deliver(tone(0.3f));  // after the stop nothing reaches the recognizer
  m_executor.runUntilIdle();
  EXPECT_LE(m_speech.opened()[0].samples, 700u);
}

TEST_F(LiveDictationTest, AFeedErrorFailsTheFinish) {
  FakeSpeechRecognizer::Script script;
  script.feedFailure = Failure::system("decoder fell over");
  m_speech.setScript(script);
  LiveDictation live(m_executor, m_pool, m_engine, m_speech);
  live.start("en-US", {}, "auto", nullptr);
  ASSERT_TRUE(awaitSetup(live).ok());
  m_engine.deliver(tone(0.2f));
  m_engine.deliver(tone(0.2f));
  m_executor.runUntilIdle();
  auto text = finish(live);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.failure().description(), "decoder fell over");
}

}  // namespace
}  // namespace vuro

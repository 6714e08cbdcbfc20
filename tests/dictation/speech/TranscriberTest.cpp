#include "dictation/Transcriber.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "tests/support/Async.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace speech = testing::speech;
using testing::into;
using ::testing::HasSubstr;

TEST(TranscriberCollect, JoinsResultsWithSingleSpaces) {
  struct Case {
    std::vector<std::string> results;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"Hello", " world. ", "How are\tyou"}, "Hello world. How are you"},
      {{}, ""},
      {{" ", "\n\t", "\u00A0"}, ""},
      {{"line\none", "\u2003two"}, "line one two"},
  };
  for (const auto& c : cases) EXPECT_EQ(Transcriber::collect(c.results), c.text) << ::testing::PrintToString(c.results);
}

TEST(TranscriberResolve, TakesTheModelsLocaleUnderAnyCommonSpelling) {
  SpeechPocketsphinx speech;
  for (std::string id : {"en-US", "en_US", "en-us", "EN", "en", "en-GB", "en_IN"}) {
    EXPECT_EQ(*Transcriber::resolve(speech, id), "en-US") << id;
  }
  for (std::string id : {"de-DE", "bg-BG", "bg", ""}) {
    auto r = Transcriber::resolve(speech, id);
    ASSERT_FALSE(r.ok()) << id;
    EXPECT_EQ(r.failure().description(), "This computer's speech recognition does not support " + id);
  }
}

// The real recognizer over real recordings; the model is loaded once for the suite.
class TranscribeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_speech = new SpeechPocketsphinx(); }
  static void TearDownTestSuite() {
    delete s_speech;
    s_speech = nullptr;
  }
  Result<std::string> transcribe(const std::filesystem::path& file, std::string locale = "en-US") {
    return Transcriber::transcribe(*s_speech, m_files, file, locale, {});
  }

  static inline SpeechPocketsphinx* s_speech = nullptr;
  testing::TempHome m_home;
  AudioFileReaderFfmpeg m_files;
};

TEST_F(TranscribeTest, HearsTheWordsInEveryCommonFormat) {
  auto wav = speech::goForwardWav(m_home.path());
  struct Case {
    std::string name;
    std::string options;
  };
  const std::vector<Case> cases = {
      {"cd.wav", "-ar 44100 -ac 2"},
      {"phone.m4a", "-ar 48000 -ac 2 -c:a aac -b:a 96k"},
      {"recording.m4a", "-ar 16000 -ac 1 -c:a aac -b:a 32k"},
      {"podcast.mp3", "-ar 22050 -ac 1 -c:a libmp3lame -b:a 64k"},
  };
  // speech::kGoForwardWords, written as a sentence.
  const std::string written = "Go forward ten meters.";
  EXPECT_EQ(*transcribe(wav), written);
  for (const auto& c : cases) {
    auto file = m_home.path() / c.name;
    speech::convert(wav, file, c.options);
    auto text = transcribe(file);
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.failure().description();
    EXPECT_EQ(*text, written) << c.name;
  }
}

TEST_F(TranscribeTest, FailsWithTheFilesOrTheLocalesReason) {
  auto missing = transcribe(m_home.path() / "missing.wav");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.failure().description(), HasSubstr("missing.wav"));

  auto text = m_home.path() / "notes.txt";
  std::ofstream(text) << "not a recording at all\n";
  auto notAudio = transcribe(text);
  ASSERT_FALSE(notAudio.ok());
  EXPECT_THAT(notAudio.failure().description(), HasSubstr("notes.txt"));

  // The locale is checked before the file is read.
  auto locale = transcribe(m_home.path() / "missing.wav", "fr-FR");
  ASSERT_FALSE(locale.ok());
  EXPECT_EQ(locale.failure(), Failure(VuroError::unsupportedLocale("fr-FR")));
}

TEST_F(TranscribeTest, AnEmptyRecordingIsTheEmptyText) {
  auto file = m_home.path() / "empty.wav";
  speech::writeWav(file, {}, 16000, 1);
  EXPECT_EQ(*transcribe(file), "");
}

TEST(TranscriberModel, AMissingModelIsReportedByPrepareAndTranscribe) {
  testing::TempHome home;
  SpeechPocketsphinx speech(home.path() / "no-model");
  AudioFileReaderFfmpeg files;
  auto wav = speech::goForwardWav(home.path());
  auto prepared = Transcriber::prepare(speech, "en-US");
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.failure().description(), "The speech recognition model is missing");
  auto text = Transcriber::transcribe(speech, files, wav, "en-US", {});
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.failure().description(), "The speech recognition model is missing");
}

TEST(TranscriberWithFake, HandsTheVocabularyOnAndCollectsItsResults) {
  testing::TempHome home;
  FakeSpeechRecognizer::Script script;
  script.results = {"hello ", " Vuro"};
  FakeSpeechRecognizer speech(script);
  AudioFileReaderFfmpeg files;
  auto wav = speech::goForwardWav(home.path());
  EXPECT_EQ(*Transcriber::transcribe(speech, files, wav, "en-US", {"Vuro", "Anna"}), "Hello Vuro.");
  auto opened = speech.opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].vocabulary, (std::vector<std::string>{"Vuro", "Anna"}));
  EXPECT_EQ(opened[0].samples, speech::readRaw(speech::kData / "goforward.raw").size());
  EXPECT_TRUE(opened[0].closed);
}

// With the vocabulary, preparing leaves a recognizer ready for it: one opened and dropped.
TEST(TranscriberWithFake, PreparesForTheVocabulary) {
  FakeSpeechRecognizer speech;
  ASSERT_TRUE(Transcriber::prepare(speech, "en-US", {"Kubernetes"}).ok());
  auto opened = speech.opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].vocabulary, std::vector<std::string>{"Kubernetes"});
  EXPECT_EQ(opened[0].samples, 0u);
  EXPECT_TRUE(opened[0].closed);
  // Without one, only the model is prepared.
  ASSERT_TRUE(Transcriber::prepare(speech, "en-US").ok());
  EXPECT_EQ(speech.opened().size(), 1u);
  EXPECT_EQ(speech.prepareCount(), 1);
}

TEST(TranscriberOnWorker, PreparesAndTranscribesOffTheExecutorsThread) {
  testing::TempHome home;
  ManualExecutor executor;
  WorkerPool pool(1);
  FakeSpeechRecognizer::Script script;
  script.results = {"off", "main"};
  FakeSpeechRecognizer speech(script);
  AudioFileReaderFfmpeg files;
  const auto caller = std::this_thread::get_id();
  std::thread::id fedOn;
  speech.onFeed([&] { fedOn = std::this_thread::get_id(); });
  TaskScope scope(executor);
  std::optional<Result<void>> prepared;
  std::optional<Result<std::string>> text;
  scope.spawn(into(Transcriber::prepare(pool, speech, "en-US"), &prepared));
  scope.spawn(into(Transcriber::transcribe(pool, speech, files, speech::goForwardWav(home.path()), "en-US", {}), &text));
  ASSERT_TRUE(testing::runUntil(executor, [&] { return text.has_value(); }));
  ASSERT_TRUE(prepared && text);
  EXPECT_TRUE(prepared->ok());
  EXPECT_EQ(text->value(), "Off main.");
  EXPECT_EQ(speech.prepareCount(), 1);
  EXPECT_NE(fedOn, caller);
}

}  // namespace
}  // namespace vuro

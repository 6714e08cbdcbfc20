#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "core/Log.h"
#include "core/Paths.h"
#include "dictation/Transcriber.h"
#include "platform/fake/FakeSpeechRecognizer.h"
#include "platform/linux/SpeechPocketsphinx.h"
#include "platform/linux/SpeechPocketsphinxVocabulary.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

namespace speech = testing::speech;

// The texts of final results, for comparing what was heard.
std::vector<std::string> texts(const std::vector<SpeechRecognizer::Recognized>& results) {
  std::vector<std::string> out;
  for (const auto& r : results) out.push_back(r.text);
  return out;
}
std::string joined(const std::vector<SpeechRecognizer::Recognized>& results) {
  return Transcriber::collect(texts(results));
}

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

  auto stream = recognizer->open("en-US", {}, nullptr);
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

// English in any region is heard by the one English model; other languages are not.
TEST(SpeechPocketsphinx, EveryEnglishLocaleHasTheEnglishModelAsItsEquivalent) {
  SpeechPocketsphinx recognizer;
  for (const char* id : {"en", "en-US", "en_us", "EN-GB", "en-IN", "en_AU", "en-Latn-US", "en-001"}) {
    EXPECT_EQ(recognizer.supportedLocale(id), "en-US") << id;
  }
  for (const char* id : {"", "e", "eng", "english", "bg-BG", "de-DE", "en-", "en--US", "en-US-", "en-GB x", "en-abcdefghi",
                         "xen-US"}) {
    EXPECT_EQ(recognizer.supportedLocale(id), std::nullopt) << id;
  }
}

TEST(SpeechPocketsphinx, CutsUtterancesAtPausesWhileTheAudioComes) {
  SpeechPocketsphinx recognizer;
  std::vector<SpeechRecognizer::Recognized> heard;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  // Broken samples count as silence.
  std::vector<float> pause(16000, 0.0f);
  pause[10] = std::numeric_limits<float>::quiet_NaN();
  pause[20] = std::numeric_limits<float>::infinity();
  auto stream = recognizer.open("en-US", {}, [&](const auto& r) { heard.push_back(r); }).value();
  for (const auto* part : {&words, &pause, &words, &pause}) {
    // Blocks of the size a microphone delivers after conversion.
    for (std::size_t i = 0; i < part->size(); i += 683) {
      auto n = std::min<std::size_t>(683, part->size() - i);
      ASSERT_TRUE(stream->feed(std::span<const float>(part->data() + i, n)).ok());
    }
  }
  auto results = stream->finish().value();
  EXPECT_EQ(texts(results), (std::vector<std::string>{speech::kGoForwardWords, speech::kGoForwardWords}));

  // Provisional words while each stretch is spoken, then its final text with its time span.
  std::vector<SpeechRecognizer::Recognized> finals;
  for (const auto& r : heard) {
    if (r.isFinal) finals.push_back(r);
  }
  ASSERT_EQ(finals.size(), 2u);
  ASSERT_FALSE(heard.front().isFinal);
  const double spoken = static_cast<double>(words.size()) / 16000.0;  // 2.8 s, then 1 s of pause
  EXPECT_EQ(finals[0].text, speech::kGoForwardWords);
  EXPECT_LT(finals[0].start, finals[0].end);
  EXPECT_LE(finals[0].end, spoken);
  EXPECT_GE(finals[1].start, spoken + 1.0);
  EXPECT_LE(finals[1].end, 2 * spoken + 1.0);
  EXPECT_GT(finals[1].end - finals[1].start, 1.0);
}

// Speech without a pause is cut at the longest utterance, so final words keep coming while a
// long stretch is still being spoken.
TEST(SpeechPocketsphinx, SpeechWithoutAPauseIsCutAtTheLongestUtterance) {
  SpeechPocketsphinx recognizer(SpeechPocketsphinx::defaultModelFolder(), 0.5);
  std::vector<SpeechRecognizer::Recognized> finals;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  auto stream = recognizer.open("en-US", {}, [&](const auto& r) {
    if (r.isFinal) finals.push_back(r);
  }).value();
  for (std::size_t i = 0; i < words.size(); i += 683) {
    auto n = std::min<std::size_t>(683, words.size() - i);
    ASSERT_TRUE(stream->feed(std::span<const float>(words.data() + i, n)).ok());
  }
  // Two cuts at least before the audio ends, in order and within it.
  ASSERT_GE(finals.size(), 2u);
  const double spoken = static_cast<double>(words.size()) / 16000.0;
  for (std::size_t i = 0; i < finals.size(); ++i) {
    EXPECT_LE(finals[i].end, spoken + 0.01);
    if (i > 0) {
      EXPECT_GE(finals[i].start, finals[i - 1].start);
    }
  }
  EXPECT_FALSE(joined(stream->finish().value()).empty());
}

// Where an utterance ends depends on the audio, never on how the caller splits it: a file
// and a microphone cut the same recording alike.
TEST(SpeechPocketsphinx, CutsAtTheSamePlacesHoweverTheAudioIsSplit) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  std::vector<float> audio = words;
  audio.insert(audio.end(), 8000, 0.0f);
  audio.insert(audio.end(), words.begin(), words.end());
  std::optional<std::vector<SpeechRecognizer::Recognized>> first;
  for (std::size_t piece : {audio.size(), std::size_t{2048}, std::size_t{683}, std::size_t{97}}) {
    SCOPED_TRACE(piece);
    std::vector<SpeechRecognizer::Recognized> finals;
    auto stream = recognizer.open("en-US", {}, [&](const auto& r) {
      if (r.isFinal) finals.push_back(r);
    }).value();
    for (std::size_t i = 0; i < audio.size(); i += piece) {
      auto n = std::min(piece, audio.size() - i);
      ASSERT_TRUE(stream->feed(std::span<const float>(audio.data() + i, n)).ok());
    }
    EXPECT_EQ(texts(stream->finish().value()),
              (std::vector<std::string>{speech::kGoForwardWords, speech::kGoForwardWords}));
    if (!first) {
      first = finals;
      continue;
    }
    // The decoder's own framing of odd pieces may move a word's edge by one frame.
    ASSERT_EQ(finals.size(), first->size());
    for (std::size_t i = 0; i < finals.size(); ++i) {
      EXPECT_EQ(finals[i].text, (*first)[i].text);
      EXPECT_NEAR(finals[i].start, (*first)[i].start, 0.0101);
      EXPECT_NEAR(finals[i].end, (*first)[i].end, 0.0101);
    }
  }
}

// The pause before the key is let go has usually finished the last utterance already, so the
// release finds nothing left to search: a third of a second of quiet is enough.
TEST(SpeechPocketsphinx, AShortPauseFinishesTheUtteranceBeforeTheAudioEnds) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  // The recording's own trailing quiet (about 0.3 s) is cut off: only the added pause counts.
  words.resize(static_cast<std::size_t>(2.4 * 16000));
  std::vector<std::string> finals;
  auto stream = recognizer.open("en-US", {}, [&](const auto& r) {
    if (r.isFinal) finals.push_back(r.text);
  }).value();
  ASSERT_TRUE(stream->feed(words).ok());
  std::vector<float> pause(16000 / 3, 0.0f);
  ASSERT_TRUE(stream->feed(pause).ok());
  EXPECT_EQ(finals, std::vector<std::string>{speech::kGoForwardWords});
  // Nothing is heard twice, and speech right up to the end of the audio is heard as well.
  EXPECT_EQ(texts(stream->finish().value()), std::vector<std::string>{speech::kGoForwardWords});

  auto open = recognizer.open("en-US", {}, nullptr).value();
  ASSERT_TRUE(open->feed(words).ok());
  EXPECT_EQ(texts(open->finish().value()), std::vector<std::string>{speech::kGoForwardWords});
}

TEST(SpeechPocketsphinx, RecognitionsOnTwoThreadsEachHearTheirOwnAudio) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  std::vector<float> silence(words.size(), 0.0f);
  std::vector<std::string> heard(2);
  auto recognize = [&](int i) {
    auto stream = recognizer.open("en-US", {}, nullptr).value();
    (void)stream->feed(i == 0 ? words : silence);
    heard[i] = joined(stream->finish().value());
  };
  std::thread a(recognize, 0), b(recognize, 1);
  a.join();
  b.join();
  EXPECT_EQ(heard[0], speech::kGoForwardWords);
  EXPECT_EQ(heard[1], "");
  // A decoder freed by both is used again.
  auto again = recognizer.open("en-US", {}, nullptr).value();
  ASSERT_TRUE(again->feed(words).ok());
  EXPECT_EQ(joined(again->finish().value()), speech::kGoForwardWords);
}


// Vocabulary entries come from the user's settings: each is added, folded into another or
// left out, and none stops a recognition.
TEST(SpeechPocketsphinxVocabulary, EntriesAreSplitFoldedOrLeftOut) {
  using Words = std::vector<sphinx::Vocabulary::Word>;
  struct Case {
    std::string name;
    std::vector<std::string> entries;
    Words words;
    std::vector<std::string> skipped;
  };
  const std::string longWord(sphinx::kMostLettersPerWord + 1, 'a');
  const std::vector<Case> cases{
      {"a new word", {"Kubernetes"}, {{"kubernetes", false}}, {}},
      {"a name of two words", {"New York"}, {{"new", false}, {"york", false}}, {}},
      {"empty and blank", {"", "   ", "\t\n"}, {}, {}},
      {"white space around and between", {"  Claude \t Code  "}, {{"claude", false}, {"code", false}}, {}},
      {"duplicates in different case", {"kubernetes", "Kubernetes", "AWS", "aws"},
       {{"kubernetes", false}, {"aws", true}}, {}},
      {"joined by apostrophes, hyphens and dots", {"O\u2019Brien", "e-mail", "Node.js"},
       {{"o'brien", false}, {"e-mail", false}, {"node.js", false}}, {}},
      {"letters of other Latin alphabets", {"José", "Zoë"}, {{"josé", false}, {"zoë", false}}, {}},
      {"letters the phones cannot say", {"Иван"}, {}, {"Иван"}},
      {"digits", {"12345", "GPT-4"}, {}, {"12345", "GPT-4"}},
      {"punctuation and symbols", {"C++", "C#", "<s>", "a,b", "!!!"}, {}, {"C++", "C#", "<s>", "a,b", "!!!"}},
      {"a very long word", {longWord}, {}, {longWord}},
      {"too many words", {"one two three four five six seven eight nine"}, {},
       {"one two three four five six seven eight nine"}},
      {"a very long entry", {std::string(2000, 'b')}, {}, {std::string(2000, 'b')}},
      {"not UTF-8", {"caf\xe9"}, {}, {"caf\xe9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto vocabulary = sphinx::vocabularyOf(c.entries);
    EXPECT_EQ(vocabulary.words, c.words);
    EXPECT_EQ(vocabulary.skipped, c.skipped);
  }
  // Order and case do not make another decoder.
  EXPECT_EQ(sphinx::vocabularyOf({"Anna", "kubernetes"}).signature(),
            sphinx::vocabularyOf({"Kubernetes", "anna"}).signature());
  EXPECT_NE(sphinx::vocabularyOf({"Anna"}).signature(), sphinx::vocabularyOf({"Anna", "Kubernetes"}).signature());
}

TEST(SpeechPocketsphinxVocabulary, PronunciationsInTheModelsPhones) {
  struct Case {
    sphinx::Vocabulary::Word word;
    std::vector<std::string> said;
  };
  // Added one by one: g++ 12 at -O3 takes a braced table of these for partly uninitialized.
  std::vector<Case> cases;
  auto add = [&](std::string text, bool capitals, std::vector<std::string> said) {
    cases.push_back(Case{sphinx::Vocabulary::Word{std::move(text), capitals}, std::move(said)});
  };
  add("kubernetes", false, {"K AH B ER N IY T S"});         // flite's letter-to-sound rules
  add("anna", false, {"AE N AH"});                          // flite's lexicon
  add("grpc", false, {"JH IY AA R P IY S IY"});             // no vowel: spelled out
  add("aws", true, {"AO Z", "EY D AH B AH L Y UW EH S"});   // written in capitals: also spelled
  add("e-mail", false, {"IY M EY L"});
  add("josé", false, {"HH OW Z EY"});  // accents dropped: flite knows "jose"
  add("иван", false, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word.text);
    EXPECT_EQ(sphinx::pronunciations(c.word), c.said);
  }
}

TEST(SpeechPocketsphinx, EveryKindOfVocabularyEntryStillHearsTheSpeech) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  std::vector<std::string> thousand;
  for (int i = 0; i < 1000; ++i) thousand.push_back("Zorblat" + std::string(1, static_cast<char>('a' + i % 26)) +
                                                     std::string(1, static_cast<char>('a' + i / 26 % 26)));
  const std::vector<std::vector<std::string>> vocabularies{
      {},
      {"Kubernetes", "Anna", "New York", "forward"},
      {"", "  ", "12345", "C++", "<s>", "</s>", "[NOISE]", "Иван", std::string(5000, 'x'), "caf\xe9"},
      {"kubernetes", "Kubernetes", "KUBERNETES", "AWS", "grpc", "O'Brien", "José"},
      thousand,
  };
  for (const auto& vocabulary : vocabularies) {
    SCOPED_TRACE(vocabulary.size());
    for (int round = 0; round < 2; ++round) {  // a new decoder, then the one kept for it
      auto stream = recognizer.open("en-US", vocabulary, nullptr);
      ASSERT_TRUE(stream.ok()) << stream.failure().description();
      ASSERT_TRUE((*stream)->feed(words).ok());
      auto heard = (*stream)->finish();
      ASSERT_TRUE(heard.ok());
      EXPECT_EQ(joined(*heard), speech::kGoForwardWords);
    }
  }
}

// An entry left out is logged once for the process, however many recognitions leave it out,
// and without what would break the log's line (quotes, line breaks).
TEST(SpeechPocketsphinx, AnEntryLeftOutIsLoggedOnce) {
  testing::TempHome home;
  std::filesystem::create_directories(paths::logFolder());
  const std::vector<std::string> vocabulary{"Tab\"le\n++", "Table 42x"};
  for (int i = 0; i < 2; ++i) {
    SpeechPocketsphinx recognizer;
    for (int j = 0; j < 2; ++j) ASSERT_TRUE(recognizer.open("en-US", vocabulary, nullptr).ok());
  }
  Log::flush();
  const std::string log = testing::readText(Log::file());
  auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("speech vocabulary skipped entry=\"Tab'le++\"\n"), 1u) << log;
  EXPECT_EQ(count("speech vocabulary skipped entry=\"Table 42x\"\n"), 1u) << log;
}

// A decoder is loaded once per vocabulary and kept while that vocabulary is the current one;
// a changed vocabulary gets a decoder of its own at the next recognition.
TEST(SpeechPocketsphinx, DecodersAreKeptForTheVocabularyInUse) {
  SpeechPocketsphinx recognizer;
  auto once = [&](const std::vector<std::string>& vocabulary) {
    auto stream = recognizer.open("en-US", vocabulary, nullptr);
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE((*stream)->finish().ok());
  };
  ASSERT_TRUE(Transcriber::prepare(recognizer, "en-US", {"Kubernetes", "Anna"}).ok());
  EXPECT_EQ(recognizer.loadCount(), 1u);
  once({"Anna", "kubernetes"});  // the same words in another order and case
  EXPECT_EQ(recognizer.loadCount(), 1u);
  once({"Anna", "Kubernetes", "Grafana"});  // changed in the settings
  EXPECT_EQ(recognizer.loadCount(), 2u);
  once({"Anna", "Kubernetes", "Grafana"});
  EXPECT_EQ(recognizer.loadCount(), 2u);
  {
    // Two at once (a note's two sides) need two decoders; both stay for the next recording.
    auto a = recognizer.open("en-US", {"Grafana", "Kubernetes", "Anna"}, nullptr);
    auto b = recognizer.open("en-US", {"Grafana", "Kubernetes", "Anna"}, nullptr);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(recognizer.loadCount(), 3u);
  }
  once({"Anna", "Kubernetes", "Grafana"});
  once({"Anna", "Kubernetes", "Grafana"});
  EXPECT_EQ(recognizer.loadCount(), 3u);
  // The model is prepared whatever vocabulary its decoders know.
  ASSERT_TRUE(recognizer.prepare("en-US").ok());
  EXPECT_EQ(recognizer.loadCount(), 3u);
}

// Final results carry their words with times inside the result's span, fillers left out.
TEST(SpeechPocketsphinx, FinalResultsCarryTheirWordsTimed) {
  SpeechPocketsphinx recognizer;
  auto words = asFloats(speech::readRaw(speech::kData / "goforward.raw"));
  auto stream = recognizer.open("en-US", {}, nullptr).value();
  ASSERT_TRUE(stream->feed(words).ok());
  auto results = stream->finish().value();
  ASSERT_EQ(results.size(), 1u);
  std::vector<std::string> spelled;
  double last = 0;
  for (const auto& w : results[0].words) {
    spelled.push_back(w.text);
    EXPECT_LT(w.start, w.end);
    EXPECT_GE(w.start, last);
    EXPECT_GE(w.start, results[0].start - 0.0101);
    EXPECT_LE(w.end, results[0].end + 0.0101);
    last = w.end;
  }
  EXPECT_EQ(spelled, (std::vector<std::string>{"go", "forward", "ten", "meters"}));
}

}  // namespace
}  // namespace vuro

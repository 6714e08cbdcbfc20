#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Unicode.h"
#include "dictation/SentenceWriter.h"

namespace vuro {
namespace {

using Recognized = SpeechRecognizer::Recognized;

// A few words as the standard list writes them: "may" in both cases, "number" only in lower
// case but "Numbers" (the book) with a capital, "Is" and "As" only with capitals, "march" and
// "anna" in lower case too, and the affix file's plural and possessive rules.
CasedWords listed() {
  return CasedWords::fromHunspell(
      "16\nAnna/M\nanna/S\nFriday/MS\nMonday/SM\nmay\nMay/M\nEnglish/M\nNASA/M\nTh\nLondon/M\nnumber/S\n"
      "Numbers/M\nIs\nAs/M\nMarch/MS\nmarch/S\n",
      "SET UTF-8\nSFX S Y 4\nSFX S   y     ies        [^aeiou]y\nSFX S   0     s          [aeiou]y\n"
      "SFX S   0     es         [sxzh]\nSFX S   0     s          [^sxzhy]\nSFX M Y 1\nSFX M   0     's         .\n");
}

// What the writer may not do: drop, add or change a word's letters; only their case and the
// end mark after the last word are its own.
std::string lettersOf(const std::string& text) {
  std::string out;
  for (auto& word : unicode::splitAtBlanks(text)) {
    if (!out.empty()) out += ' ';
    std::string w = word;
    while (!w.empty() && (w.back() == '.' || w.back() == '?')) w.pop_back();
    out += unicode::foldCase(w);
  }
  return out;
}

TEST(SentenceWriter, WritesWhatWasHeardAsASentence) {
  struct Case {
    std::string heard;
    std::vector<std::string> vocabulary;
    std::string written;
  };
  const std::vector<Case> cases{
      // Questions: an interrogative word, or an auxiliary or modal verb and its subject.
      {"can you send the quarterly report to anna by friday", {}, "Can you send the quarterly report to Anna by Friday?"},
      {"what time is it", {}, "What time is it?"},
      {"is the build green", {}, "Is the build green?"},
      {"do you know", {}, "Do you know?"},
      {"does anna know", {}, "Does Anna know?"},
      {"isn't it late", {}, "Isn't it late?"},
      {"may i come in", {}, "May I come in?"},
      // "Do" and "have" start orders too: only a pronoun or a name makes them a question.
      {"do the dishes", {}, "Do the dishes."},
      {"have a look at it", {}, "Have a look at it."},
      {"can", {}, "Can."},
      {"the report is done", {}, "The report is done."},
      // "I" and its contractions.
      {"i think i'm late and i'll call when i've eaten", {}, "I think I'm late and I'll call when I've eaten."},
      // The standard list's capitals, possessives of names, and words it lists both ways.
      {"we speak english in london on monday", {}, "We speak English in London on Monday."},
      {"anna's nasa badge", {}, "Anna's NASA badge."},
      {"we meet in may", {}, "We meet in may."},
      {"the latest numbers on fridays", {}, "The latest numbers on Fridays."},
      {"why is the cache full as usual", {}, "Why is the cache full as usual?"},
      {"it starts in march with anna", {}, "It starts in March with Anna."},
      // The user's vocabulary as written, also a name of several words, and only as a whole.
      {"please deploy the new build to kubernetes before lunch", {"Kubernetes"},
       "Please deploy the new build to Kubernetes before lunch."},
      {"we met in new york", {"New York"}, "We met in New York."},
      {"some new ideas", {"New York"}, "Some new ideas."},
      {"we met in new york city", {"New York", "New York City"}, "We met in New York City."},
      {"the iphone is here", {"iPhone"}, "The iPhone is here."},
      {"iphone sales rose", {"iPhone"}, "iPhone sales rose."},
      {"aws is down", {"AWS"}, "AWS is down."},
      {"ask claude code", {"Claude Code"}, "Ask Claude Code."},
      {"ask josé", {"José"}, "Ask José."},
      {"kubernetes works", {"kubernetes", "Kubernetes"}, "Kubernetes works."},
      // Entries that match nothing heard change nothing.
      {"hello there", {"", "   ", "C++", "12345", std::string(600, 'x'), "\xff\xfe"}, "Hello there."},
      {"", {}, ""},
      {"  \t ", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heard);
    auto cased = listed();
    SentenceWriter writer(c.vocabulary, cased);
    EXPECT_EQ(writer.write(c.heard), c.written);
    EXPECT_EQ(lettersOf(writer.write(c.heard)), lettersOf(c.heard));
  }
}

TEST(SentenceWriter, WordsStillBeingHeardHaveNoEndMarkYet) {
  auto cased = listed();
  SentenceWriter writer({"Kubernetes"}, cased);
  EXPECT_EQ(writer.provisional("can i deploy kubernetes on friday"), "Can I deploy Kubernetes on Friday");
  EXPECT_EQ(writer.provisional(" \n "), "");
}

TEST(SentenceWriter, LongPausesBetweenWordsEndSentences) {
  auto cased = listed();
  SentenceWriter writer({}, cased);
  struct Case {
    std::string name;
    std::vector<Recognized> heard;
    std::string written;
  };
  const double pause = SentenceWriter::kSentencePause;
  const std::vector<Case> cases{
      {"a long pause between results",
       {{"hello there", 0, 1, true, {{"hello", 0, 0.5}, {"there", 0.5, 1}}},
        {"how are you", 1 + pause, 2 + pause, true, {{"how", 1 + pause, 1.5 + pause}, {"are", 1.6 + pause, 1.8 + pause},
                                                     {"you", 1.8 + pause, 2 + pause}}}},
       "Hello there. How are you?"},
      {"a short pause between results",
       {{"hello there", 0, 1, true, {{"hello", 0, 0.5}, {"there", 0.5, 1}}},
        {"you know", 1.2, 2, true, {{"you", 1.2, 1.5}, {"know", 1.5, 2}}}},
       "Hello there you know."},
      {"a long pause inside one result",
       {{"stop now what next", 0, 4, true,
         {{"stop", 0, 0.5}, {"now", 0.5, 1}, {"what", 1 + pause, 1.5 + pause}, {"next", 1.5 + pause, 2 + pause}}}},
       "Stop now. What next?"},
      {"results without word timings",
       {{"first part", 0, 1, true, {}}, {"is it", 1 + pause, 2 + pause, true, {}}},
       "First part. Is it?"},
      {"nothing heard", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writer.write(c.heard), c.written);
  }
}

TEST(CasedWords, TheStandardListWritesNamesWithCapitals) {
  const auto& standard = CasedWords::standard();
  ASSERT_FALSE(standard.empty()) << "hunspell-en-us is missing";
  for (auto [word, written] : std::vector<std::pair<std::string, std::string>>{{"friday", "Friday"},
                                                                             {"january", "January"},
                                                                             {"english", "English"},
                                                                             {"london", "London"},
                                                                             {"anna", "Anna"},
                                                                             {"fridays", "Fridays"},
                                                                             {"londoner", "Londoner"}}) {
    ASSERT_NE(standard.find(word), nullptr) << word;
    EXPECT_EQ(*standard.find(word), written);
  }
  for (const char* common : {"report", "may", "build", "deploy", "numbers", "is", "as", "reports"}) EXPECT_EQ(standard.find(common), nullptr) << common;
}

}  // namespace
}  // namespace vuro

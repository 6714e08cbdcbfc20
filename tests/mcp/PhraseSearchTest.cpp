#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Unicode.h"
#include "mcp/PhraseSearch.h"

namespace vuro {
namespace {

using Ranges = std::vector<PhraseSearch::Range>;

struct MatchCase {
  const char* query;
  std::string text;
  Ranges ranges;
};

TEST(PhraseSearch, FindsNonOverlappingMatchesIgnoringCaseOnly) {
  const std::string cafe = "caf\u00e9";             // é composed
  const std::string cafeDecomposed = "cafe\u0301";  // e + combining acute
  const MatchCase cases[] = {
      {"budget", "Budget and BUDGET", {{0, 6}, {11, 17}}},
      {"aa", "aaaa a", {{0, 2}, {2, 4}}},
      {"aba", "ababa", {{0, 3}}},
      {"x", "", {}},
      {"long query", "long", {}},
      {"caf\u00c9", cafe + " " + cafe, {{0, 5}, {6, 11}}},
      {"caf\u00e9", cafeDecomposed, {{0, 6}}},
      {"cafe\u0301", cafe, {{0, 5}}},
      {"cafe", cafe, {}},                 // an accent is not ignored
      {"cafe", cafeDecomposed, {}},       // nor a combining one
      {"caf", cafeDecomposed, {{0, 3}}},  // the match ends before the accented letter
      {"strasse", "Stra\u00dfe", {{0, 7}}},
      {"\u0411\u042e\u0414\u0416\u0415\u0422", "\u0431\u044e\u0434\u0436\u0435\u0442 \u0411\u044e\u0434\u0436\u0435\u0442", {{0, 12}, {13, 25}}},
      {"r\u00e9union", "La R\u00c9UNION", {{3, 11}}},
      {"a\r\nb", "x a\r\nb", {{2, 6}}},
      {"\U0001F600", "ok \U0001F600!", {{3, 7}}},
      {"\U0001F1E9", "\U0001F1E9\U0001F1EA", {}},  // half of a flag is not a character of the text
  };
  for (const auto& c : cases) EXPECT_EQ(PhraseSearch(c.query).ranges(c.text), c.ranges) << c.query << " in " << c.text;
}

struct SnippetCase {
  std::string text;
  PhraseSearch::Range match;
  std::string snippet;
};

TEST(PhraseSearch, CountingKeepsOnlyTheFirstMatches) {
  struct Case {
    const char* phrase;
    std::string text;
  };
  const std::string many = [] {
    std::string t;
    for (int i = 0; i < 1000; ++i) t += "Budget, ";
    return t;
  }();
  for (const Case& c : {Case{"budget", many}, Case{"caf\u00e9", "Cafe\u0301 and CAF\u00c9 and caf\u00e9s"},
                        Case{"budget", "none here"}, Case{"\u0431\u044e\u0434\u0436\u0435\u0442", many + "\u0411\u042e\u0414\u0416\u0415\u0422"}}) {
    const PhraseSearch search(c.phrase);
    const auto all = search.ranges(c.text);
    for (std::size_t keep : {0u, 1u, 3u, 5000u}) {
      std::vector<PhraseSearch::Range> first;
      EXPECT_EQ(search.count(c.text, keep, first), all.size()) << c.phrase;
      EXPECT_EQ(first, std::vector<PhraseSearch::Range>(all.begin(), all.begin() + std::min(keep, all.size())));
    }
  }
}

TEST(PhraseSearch, TextsOfFewerBytesThanThePhraseStillMatchWhereFoldingGrows) {
  // Each of these characters folds to more code points than it has bytes' worth: the text is
  // shorter than the phrase written out, and still holds it.
  struct Case {
    std::string phrase, text;
  };
  std::string iotas, iotaTexts, sharps, sharpTexts;
  for (int i = 0; i < 40; ++i) {
    iotas += "\u03b9\u0308\u0301";  // ι with diaeresis and acute, written out
    iotaTexts += "\u0390";            // the same, one character of two bytes
    sharps += "ss";
    sharpTexts += "\u00df";
  }
  for (const Case& c : {Case{iotas, iotaTexts}, Case{sharps, sharpTexts}, Case{"ffi" + sharps, "\ufb03" + sharpTexts}}) {
    const PhraseSearch search(c.phrase);
    EXPECT_EQ(search.ranges(c.text).size(), 1u) << c.phrase;
    EXPECT_TRUE(search.occurs(c.text));
    EXPECT_EQ(PhraseSearch::plainRanges(c.phrase, c.text).size(), 1u);
    // One character less holds no match.
    const std::string shorter = c.text.substr(0, c.text.size() - 2);
    EXPECT_FALSE(search.occurs(shorter));
  }
}

TEST(PhraseSearch, SnippetsKeepSeventyCharactersAroundTheMatch) {
  const std::string seventy(70, 'a'), seventyOne(71, 'a');
  std::string accents;
  for (int i = 0; i < 71; ++i) accents += "e\u0301";  // 71 characters of 3 bytes each
  std::string flags;
  for (int i = 0; i < 71; ++i) flags += "\U0001F1E9\U0001F1EA";
  const SnippetCase cases[] = {
      {"word", {0, 4}, "word"},
      {seventy + "word" + seventy, {70, 74}, seventy + "word" + seventy},
      {seventyOne + "word" + seventyOne, {71, 75}, "..." + seventy + "word" + seventy + "..."},
      {"line one\n\nword\r\nnext\u2028last\u0085end\vx\fy", {10, 14}, "line one word next last end x y"},
      {"\n\nword\n", {2, 6}, "word"},
      {accents + "word" + accents, {213, 217}, "..." + accents.substr(3) + "word" + accents.substr(0, 210) + "..."},
      {flags + "word", {568, 572}, "..." + flags.substr(8) + "word"},
  };
  for (const auto& c : cases) {
    std::string s = PhraseSearch::snippet(c.text, c.match);
    EXPECT_EQ(s, c.snippet) << c.text;
    EXPECT_TRUE(unicode::isValidUtf8(s));
  }
}

TEST(PhraseSearch, QuickAndFullCharacterRulesAgree) {
  // A four-byte character at the end sends a text down the full path; matches before it must not move.
  const std::string tail = " \U0001F600";
  const std::pair<const char*, const char*> cases[] = {
      {"\u0431\u044e\u0434\u0436\u0435\u0442", "\u0411\u042e\u0414\u0416\u0415\u0422 \u0438 \u0431\u044e\u0434\u0436\u0435\u0442."},
      {"\u00e9t\u00e9", "\u00c9T\u00c9 et \u00e9t\u00e9"},
      {"stra\u00dfe", "STRASSE stra\u00dfe Stra\u00dfe"},
      {"\u03c3\u03bf\u03c6\u03af\u03b1", "\u03a3\u039f\u03a6\u038a\u0391 \u03c3\u03bf\u03c6\u03af\u03b1"},
      {"\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc\u05d5\u05dd"},
      {"\u0645\u0631\u062d\u0628\u0627", "\u0645\u0631\u062d\u0628\u0627\u064b \u0645\u0631\u062d\u0628\u0627"},
      {"a", "\u00c5 a A \u00e0"},
      {"i", "\u0130 I \u0131 i"},
  };
  for (const auto& [query, text] : cases) {
    PhraseSearch search(query);
    EXPECT_EQ(search.ranges(text), search.ranges(std::string(text) + tail)) << query << " in " << text;
    for (const auto& r : search.ranges(text))
      EXPECT_EQ(PhraseSearch::snippet(text, r) + tail, PhraseSearch::snippet(std::string(text) + tail, r)) << text;
  }
}

}  // namespace
}  // namespace vuro

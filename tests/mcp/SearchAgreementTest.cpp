// The quick search against the plain one (every note decoded as a JSON tree, every text cut into
// characters and folded by ICU) over generated notes in many scripts.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/Unicode.h"
#include "mcp/MCPServer.h"
#include "mcp/PhraseSearch.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

// Words as people write them, with the forms that fold or compose into each other: accents
// composed and decomposed, ß and ẞ against ss, İ and ı against i, the Kelvin sign, the long s, a
// ligature, Greek with final sigma and ypogegrammeni, Hangul as syllables and as jamo, CJK,
// half-width kana with a voiced mark, emoji with skin tones, ZWJ sequences and flags, Indic
// letters with spacing marks and viramas, Thai, Khmer, Hebrew and Arabic with their points, an
// Arabic prepended mark, a lone combining mark, CR LF.
const std::vector<std::string> kWords = {
    "budget", "Budget", "BUDGET", "meeting", "zanzibar", "strasse", "STRASSE", "Stra\u00dfe", "STRA\u1e9eE",
    "\u017ftra\u00dfe", "caf\u00e9", "cafe\u0301", "CAF\u00c9", "CAFE\u0301", "na\u00efve", "nai\u0308ve", "Zo\u00eb",
    "r\u00e9union", "re\u0301union", "R\u00c9UNION", "\u0130stanbul", "i\u0307stanbul", "ISTANBUL", "\u0131stanbul",
    "kelvin", "\u212aelvin", "\ufb01le", "file", "FILE", "\u0431\u044e\u0434\u0436\u0435\u0442",
    "\u0411\u044e\u0434\u0436\u0435\u0442", "\u0411\u042e\u0414\u0416\u0415\u0422", "\u0439\u043e\u0434",
    "\u0438\u0306\u043e\u0434", "\u0451\u0436", "\u0435\u0308\u0436", "\u03c3\u03bf\u03c6\u03af\u03b1",
    "\u03a3\u039f\u03a6\u038a\u0391", "\u03bf\u03b4\u03cc\u03c2", "\u039f\u0394\u039f\u03a3", "\u1fb3", "\u03b1\u0345",
    "\u1fbc", "\u03ac", "\u03b1\u0301", "\u03b1\u0313\u0345", "\u4f1a\u8bae", "\u9884\u7b97", "\u30c1\u30fc\u30e0",
    "\uff76\uff9e", "\ud55c\uad6d", "\u1112\u1161\u11ab\u1100\u116e\u11a8", "\U0001F44D", "\U0001F44D\U0001F3FD",
    "\U0001F469\u200d\U0001F4BB", "\U0001F1E9\U0001F1EA", "\U0001F600", "\u0928\u092e\u0938\u094d\u0924\u0947",
    "\u0600\u0661", "\u0301abc", "a\r\nb", "x\ry", "\u00c5ngstr\u00f6m", "\u212bngstrom", "Ab\u00df",
    "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e19\u0e49\u0e33", "\u09ac\u09be\u0982\u09b2\u09be",
    "\u0995\u09cd\u09b7", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", "\u1781\u17d2\u1798\u17c2\u179a",
    "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", "\u05e9\u05dc\u05d5\u05dd",
    "\u0645\u064e\u0631\u0652\u062d\u064e\u0628\u064b\u0627", "\u0645\u0631\u062d\u0628\u0627"};

const std::vector<std::string> kSeparators = {" ", " ", " ", "  ", "\n", "\r\n", ", ", "\u2028", "-", "\t"};

// Pieces of words too, which may end inside a character, and phrases of two words.
const std::vector<std::string> kQueries = {
    "budget", "BUDGET meeting", "zanzibar", "strasse", "STRASSE", "stra\u00dfe", "ss", "s", "st", "\u00df",
    "caf\u00e9", "cafe\u0301", "cafe", "e", "\u00e9", "\u0301", "na\u00efve", "r\u00e9union", "union", "\u0130stanbul",
    "istanbul", "i", "\u0307", "\u0131", "KELVIN", "k", "\ufb01", "fi", "FILE", "\u0431\u044e\u0434\u0436\u0435\u0442",
    "\u0411\u042e\u0414\u0416\u0415\u0422", "\u0439", "\u0438", "\u0451\u0436", "\u03c3\u03bf\u03c6\u03af\u03b1", "\u03c3",
    "\u03c2", "\u039f\u0394\u039f\u03a3", "\u03b9", "\u03b1\u03b9", "\u1fb3", "\u03b1", "\u4f1a", "\u4f1a\u8bae",
    "\u30c1\u30fc\u30e0", "\uff76", "\ud55c", "\u1112\u1161", "\ud55c\uad6d", "\U0001F44D", "\U0001F3FD",
    "\U0001F469", "\U0001F1E9", "\u0928", "\u0938\u094d", "abc", "a\r\nb", "a\r", "\u00e5ngstr\u00f6m", "Ab",
    "\u00dfe", "a b", "t, b", "\u0e2a", "\u0e19", "\u0995", "\u09b7", "\u1781", "\u1798",
    "\u05e9\u05dc\u05d5\u05dd", "\u05e9", "\u0645\u0631\u062d\u0628\u0627", "\u0645"};

std::string generatedText(std::mt19937& random, int most) {
  std::string text;
  int words = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
  for (int w = 0; w < words; ++w) {
    if (w > 0) text += kSeparators[random() % kSeparators.size()];
    text += kWords[random() % kWords.size()];
  }
  return text;
}

TEST(SearchAgreement, QuickAndPlainFindTheSameMatchesInEveryScript) {
  std::mt19937 random(20251219);
  std::vector<std::string> texts;
  for (int i = 0; i < 400; ++i) texts.push_back(generatedText(random, 12));
  for (const auto& word : kWords) texts.push_back(word);
  for (const auto& query : kQueries) {
    const PhraseSearch search(query);
    for (const auto& text : texts) {
      ASSERT_EQ(search.ranges(text), PhraseSearch::plainRanges(query, text)) << "query " << query << " in " << text;
    }
  }
}

Note generatedNote(std::mt19937& random, int index) {
  Note n;
  n.title = index % 7 == 0 ? std::string() : generatedText(random, 4);
  n.created = Date{700000000.0 + static_cast<double>(random() % 5000) * 60};
  n.duration = static_cast<double>(random() % 7200);
  n.summary = generatedText(random, 20);
  n.thoughts = index % 3 == 0 ? std::string() : generatedText(random, 8);
  int segments = static_cast<int>(random() % 30);
  for (int s = 0; s < segments; ++s)
    n.segments.push_back({s * 7.3, random() % 2 ? Note::Source::me : Note::Source::them, generatedText(random, 10)});
  if (index % 11 == 0) n.segments.push_back({99.0, Note::Source::me, "a\x01 control"});  // stored as \u0001
  return n;
}

TEST(SearchAgreement, NoFileWithAMatchIsPassedOver) {
  std::mt19937 random(7);
  for (int i = 0; i < 120; ++i) {
    const Note n = generatedNote(random, i);
    const std::string file = *n.fileText();
    std::vector<std::string> fields{n.title, n.summary, n.thoughts};
    for (const auto& s : n.segments) fields.push_back(s.text);
    for (const auto& query : kQueries) {
      bool found = std::any_of(fields.begin(), fields.end(),
                               [&](const std::string& f) { return !PhraseSearch::plainRanges(query, f).empty(); });
      if (found) {
        ASSERT_TRUE(PhraseSearch(query).mayOccurInFile(file)) << "query " << query << " in\n" << file;
      }
    }
  }
}

// The plain way to answer search_notes: Note::readAll, ICU's characters and folding.
Json plainSearch(const std::string& query, std::size_t limit) {
  const std::string q = unicode::trimmed(query);
  Json notes = Json::array();
  std::size_t total = 0;
  for (const Note& note : Note::readAll()) {
    std::size_t matches = 0;
    Json snippets = Json::array();
    auto field = [&](const char* label, const std::string& text, std::string prefix) {
      for (const auto& r : PhraseSearch::plainRanges(q, text)) {
        ++matches;
        if (snippets.size() < 3) snippets.push_back({{"in", label}, {"text", prefix + PhraseSearch::snippet(text, r)}});
      }
    };
    field("title", note.title, "");
    field("summary", note.summary, "");
    field("owner's notes", note.thoughts, "");
    for (const auto& s : note.segments)
      field("transcript", s.text,
            "[" + Note::clock(s.start) + "] " + (s.source == Note::Source::me ? "Me" : "Them") + ": ");
    if (matches == 0) continue;
    ++total;
    if (notes.size() >= limit) continue;
    Json h = MCPServer::heading(note);
    h["matches"] = matches;
    h["snippets"] = std::move(snippets);
    notes.push_back(std::move(h));
  }
  return Json{{"query", q}, {"total", total}, {"notes", std::move(notes)}};
}

TEST(SearchAgreement, SearchNotesAnswersAsThePlainWay) {
  testing::TempHome home;
  ASSERT_TRUE(files::createFolders(Note::folder(), std::filesystem::perms::owner_all));
  std::mt19937 random(11);
  for (int i = 0; i < 36; ++i) {
    Note n = generatedNote(random, i);
    std::string text = *n.fileText();
    if (i % 13 == 5) text.resize(text.size() / 2);  // fails to decode: neither found nor counted
    ASSERT_TRUE(files::writeAtomically(Note::fileFor(n.id), text));
  }
  for (std::size_t i = 0; i < kQueries.size(); ++i) {
    const std::size_t limit = i % 2 ? 3 : 1000;
    ASSERT_EQ(MCPServer::searchNotes(" " + kQueries[i] + "\n", static_cast<std::int64_t>(limit)),
              plainSearch(kQueries[i], limit))
        << kQueries[i];
  }
}

// What the quick filter rests on: for every code point, folding changes none of the code points
// of its caseless form (decomposed, folded, decomposed), counted with repeats; and past U+2FFFF
// no code point folds or decomposes.
TEST(SearchAgreement, FoldingKeepsTheCaselessLettersOfEveryCodePoint) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto caseless = [&](icu::UnicodeString s) {
    UErrorCode e = U_ZERO_ERROR;
    s = nfd->normalize(s, e);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    s = nfd->normalize(s, e);
    std::vector<UChar32> out;
    for (int32_t i = 0; i < s.length(); i += U16_LENGTH(s.char32At(i))) out.push_back(s.char32At(i));
    std::sort(out.begin(), out.end());
    return out;
  };
  for (UChar32 c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const bool folds = u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED);
    const bool decomposes = u_getIntPropertyValue(c, UCHAR_NFD_QUICK_CHECK) != UNORM_YES ||
                            u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) != UNORM_YES;
    if (c >= 0x30000) {
      ASSERT_FALSE(folds || decomposes) << std::hex << c;
      continue;
    }
    if (!folds && !decomposes) continue;
    icu::UnicodeString folded(c);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    ASSERT_EQ(caseless(icu::UnicodeString(c)), caseless(folded)) << std::hex << c;
  }
}

}  // namespace
}  // namespace vuro

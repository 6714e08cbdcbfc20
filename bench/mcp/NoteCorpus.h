#pragma once
// The hour-long notes of the benchmarks: about 700 segments of both sources, mostly English
// words from a fixed vocabulary, optionally mixed with other scripts, with a rare word planted
// in about one note in a thousand. Deterministic for a given index and seed.
#include <random>
#include <string>
#include <vector>

#include "core/Note.h"

namespace vuro::bench {

inline constexpr int kSegments = 700;
inline const char* const kRare = "zanzibar";
inline const char* const kCommon = "budget";
inline const char* const kNonAscii = "\u0431\u044e\u0434\u0436\u0435\u0442";  // бюджет
inline const char* const kRareNonAscii = "\u041f\u043b\u043e\u0432\u0434\u0438\u0432";  // Пловдив

inline std::vector<std::string> vocabulary() {
  std::vector<std::string> words = {"the", "and", "we", "to", "of", "a", "in", "that", "is", "for", "it", "on", "with",
                                    "this", "be", "are", "have", "will", "next", "week", "team", "plan", "release",
                                    "customer", "meeting", "think", "should", "could", "maybe", "yes", "no", "okay"};
  const char* syllables[] = {"ka", "lo", "mi", "ren", "to", "sa", "vi", "dor", "el", "nu", "pra", "qui", "ste", "an"};
  std::mt19937 r(7);
  for (int i = 0; i < 1500; ++i) {
    std::string w;
    for (int s = 0; s < 2 + static_cast<int>(r() % 2); ++s) w += syllables[r() % 14];
    words.push_back(w);
  }
  return words;
}

inline const std::vector<std::string> kOther = {"caf\u00e9", "na\u00efve", "Zo\u00eb", "\u0441\u0440\u0435\u0449\u0430",
                                         "\u043f\u0440\u043e\u0435\u043a\u0442", "\u0434\u043e\u0433\u043e\u0432\u043e\u0440",
                                         kNonAscii, "Stra\u00dfe", "\u00fcber"};

// Words of a speaker who mixes languages: accented Latin, Cyrillic, Greek, CJK and emoji, some of
// them decomposed (as pasted from other systems), and case pairs that change length when folded.
inline const std::vector<std::string> kMixed = {
    "r\u00e9union", "\u00e9quipe", "d\u00e9j\u00e0", "\u00eatre", "fran\u00e7ais", "ma\u00f1ana", "\u00fcber",
    "Stra\u00dfe", "gro\u00df", "\u0130stanbul", "\u0131\u015f\u0131k", "Zo\u00eb", "caf\u00e9",
    "re\u0301union", "e\u0301quipe", "cafe\u0301", "\u0431\u044e\u0434\u0436\u0435\u0442",
    "\u0441\u0440\u0435\u0449\u0430", "\u043f\u0440\u043e\u0435\u043a\u0442",
    "\u0434\u043e\u0433\u043e\u0432\u043e\u0440", "\u0435\u043a\u0438\u043f",
    "\u0440\u0435\u0448\u0435\u043d\u0438\u0435", "\u0421\u043e\u0444\u0438\u044f",
    "\u0439\u0438\u0306", "\u03c3\u03c5\u03bd\u03ac\u03bd\u03c4\u03b7\u03c3\u03b7",
    "\u03bf\u03bc\u03ac\u03b4\u03b1", "\u0391\u0398\u0397\u039d\u0391", "\u03b1\u0301\u03bb\u03c6\u03b1",
    "\u4f1a\u8bae", "\u9884\u7b97", "\u9879\u76ee", "\u30c1\u30fc\u30e0", "\u3059\u3057",
    "\U0001F44D", "\U0001F600", "\U0001F389", "\U0001F44D\U0001F3FD", "\U0001F469\u200D\U0001F4BB"};

// One hour: about 700 segments of 8 to 20 words. Mostly ASCII: one segment in twenty with
// non-ASCII words. Mixed: nearly every segment carries several words of other scripts.
inline vuro::Note makeNote(int index, std::mt19937& r, const std::vector<std::string>& words, bool mixed) {
  vuro::Note n;
  n.title = "Meeting " + std::to_string(index);
  n.created = vuro::Date{700000000.0 + index * 3600.0};
  n.duration = 3600;
  n.summary = "The team talked about the budget and the release.\nNext steps follow.";
  n.thoughts = "Remember the budget numbers";
  for (int s = 0; s < kSegments; ++s) {
    std::string text;
    int count = 8 + static_cast<int>(r() % 13);
    bool other = mixed ? r() % 20 != 0 : r() % 20 == 0;
    const auto& foreign = mixed ? kMixed : kOther;
    for (int w = 0; w < count; ++w) {
      if (!text.empty()) text += ' ';
      text += other && w % 3 == 0 ? foreign[r() % foreign.size()] : words[r() % words.size()];
    }
    if (r() % 50 == 0) text += " budget";
    if (s == 350 && index % 997 == 3) text += std::string(" ") + kRare;
    if (mixed && s == 420 && index % 991 == 5) text += std::string(" ") + kRareNonAscii;
    n.segments.push_back({s * 5.1, r() % 2 ? vuro::Note::Source::me : vuro::Note::Source::them, text + "."});
  }
  return n;
}

}  // namespace vuro::bench

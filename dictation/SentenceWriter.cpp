#include "dictation/SentenceWriter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "core/Unicode.h"

namespace vuro {

namespace {

// Debian's hunspell-en-us.
constexpr const char* kStandardList = "/usr/share/hunspell/en_US.dic";
constexpr const char* kStandardAffixes = "/usr/share/hunspell/en_US.aff";

// Every code point mapped on its own, so the text keeps its letters and their number.
template <class Map>
std::string mapped(std::string_view utf8, Map map, std::size_t count = std::string_view::npos) {
  std::string out;
  out.reserve(utf8.size());
  int32_t i = 0, n = static_cast<int32_t>(utf8.size());
  std::size_t done = 0;
  while (i < n) {
    int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, n, c);
    if (c < 0 || done >= count) {
      out.append(utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
      continue;
    }
    ++done;
    char buf[U8_MAX_LENGTH];
    int32_t len = 0;
    UBool error = false;
    U8_APPEND(buf, len, U8_MAX_LENGTH, map(c), error);
    if (error) out.append(utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    else out.append(buf, static_cast<std::size_t>(len));
  }
  return out;
}

std::string lower(std::string_view word) { return mapped(word, [](UChar32 c) { return u_tolower(c); }); }
std::string capitalised(std::string_view word) {
  return mapped(word, [](UChar32 c) { return u_toupper(c); }, 1);
}
bool hasCapital(std::string_view word) { return lower(word) != word; }

// The heard word with the letters' case of `form`, when the two differ in case only.
bool caseOf(std::string& word, const std::string& form) {
  if (lower(form) != lower(word)) return false;
  word = form;
  return true;
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

// Common words the list has only with capitals (a chemical symbol, a book's title) or not at
// all: heard, they are the common word.
constexpr std::array<std::string_view, 12> kNeverFromTheList{"is", "as", "am", "us", "an", "or",
                                                             "at", "it", "be", "do", "no", "so"};
// Names the list also has in lower case for a rarer sense ("march" the verb, "anna" the coin,
// "french" the verb): in dictation the name is what is meant.
constexpr std::array<std::string_view, 8> kNameOverLowerCase{"march",  "august", "english", "french",
                                                             "german", "dutch",  "anna",    "christian"};

// One suffix rule of a hunspell affix file: strip `strip` from the end, add `add`, where the
// word ends as `condition` says (letters and [...] or [^...] classes; "." for any).
struct Suffix {
  std::string strip, add;
  std::vector<std::pair<std::string, bool>> condition;  // per letter: the class, and whether negated
};

std::vector<std::pair<std::string, bool>> conditionOf(std::string_view text) {
  std::vector<std::pair<std::string, bool>> out;
  if (text == ".") return out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      std::size_t close = text.find(']', i);
      if (close == std::string_view::npos) return {};
      bool negated = i + 1 < close && text[i + 1] == '^';
      out.emplace_back(std::string(text.substr(i + 1 + (negated ? 1 : 0), close - i - 1 - (negated ? 1 : 0))), negated);
      i = close + 1;
    } else {
      out.emplace_back(std::string(1, text[i]), false);
      ++i;
    }
  }
  return out;
}

bool meets(std::string_view word, const Suffix& rule) {
  if (word.size() < rule.condition.size() || !word.ends_with(rule.strip)) return false;
  std::size_t at = word.size() - rule.condition.size();
  for (std::size_t k = 0; k < rule.condition.size(); ++k) {
    bool inClass = rule.condition[k].first.find(word[at + k]) != std::string::npos;
    if (inClass == rule.condition[k].second) return false;
  }
  return true;
}

std::unordered_map<char, std::vector<Suffix>> suffixesOf(std::string_view aff) {
  std::unordered_map<char, std::vector<Suffix>> out;
  std::istringstream in{std::string(aff)};
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, flag, strip, add, condition;
    if (!(fields >> kind >> flag >> strip >> add) || kind != "SFX" || flag.size() != 1) continue;
    if (add == "Y" || add == "N") continue;  // the header line of a flag's rules
    if (!(fields >> condition)) condition = ".";
    Suffix rule{strip == "0" ? "" : strip, add == "0" ? "" : add.substr(0, add.find('/')), conditionOf(condition)};
    out[flag[0]].push_back(std::move(rule));
  }
  return out;
}

// "I" and its contractions.
constexpr std::array<std::string_view, 5> kFirstPerson{"i", "i'm", "i'll", "i've", "i'd"};

// A sentence that starts with one of these asks.
constexpr std::array<std::string_view, 9> kInterrogatives{"what", "who",   "whom", "whose", "which",
                                                          "when", "where", "why",  "how"};
// So does one that starts with an auxiliary or modal verb followed by its subject ("can you",
// "is the build green"). "Do" and "have" start orders as well ("do the dishes", "have a
// look"), so only a pronoun or a name counts as their subject.
constexpr std::array<std::string_view, 34> kAuxiliaries{
    "am",      "is",      "are",      "was",    "were",     "can",       "could",   "will",     "would",
    "shall",   "should",  "may",      "might",  "must",     "does",      "did",     "has",      "had",
    "isn't",   "aren't",  "wasn't",   "weren't", "can't",   "couldn't",  "won't",   "wouldn't", "shouldn't",
    "mustn't", "doesn't", "didn't",   "hasn't", "hadn't",   "shan't",    "mightn't"};
constexpr std::array<std::string_view, 4> kOrderingAuxiliaries{"do", "don't", "have", "haven't"};
constexpr std::array<std::string_view, 7> kPronouns{"i", "you", "he", "she", "it", "we", "they"};
constexpr std::array<std::string_view, 31> kSubjects{
    "i",       "you",      "he",       "she",      "it",        "we",       "they",      "there",
    "this",    "that",     "these",    "those",    "someone",   "somebody", "anyone",    "anybody",
    "everyone", "everybody", "anything", "something", "everything", "the",     "a",         "an",
    "my",      "your",     "his",      "her",      "its",       "our",      "their"};

}  // namespace

CasedWords CasedWords::fromHunspell(std::string_view dic, std::string_view aff) {
  auto suffixes = suffixesOf(aff);
  // Every word of the list with the forms its suffix rules make; possessives are left to the
  // writer, which reads them off the name.
  auto eachForm = [&](auto with) {
    std::size_t pos = dic.find('\n');  // the first line is the count
    while (pos != std::string_view::npos && pos < dic.size()) {
      std::size_t next = dic.find('\n', pos + 1);
      std::string_view line =
          dic.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
      pos = next;
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      std::size_t slash = line.find('/');
      std::string_view word = line.substr(0, slash);
      std::string_view flags = slash == std::string_view::npos ? std::string_view{} : line.substr(slash + 1);
      if (word.empty()) continue;
      with(word);
      for (char flag : flags) {
        auto rules = suffixes.find(flag);
        if (rules == suffixes.end()) continue;
        for (const auto& rule : rules->second) {
          if (rule.add.find('\'') != std::string::npos || !meets(word, rule)) continue;
          with(std::string(word.substr(0, word.size() - rule.strip.size())) + rule.add);
        }
      }
    }
  };
  // Two passes, so that only the words with capitals are kept: the list is long, the
  // capitalised part of it short.
  CasedWords out;
  eachForm([&](std::string_view form) {
    if (hasCapital(form)) out.add(form);
  });
  eachForm([&](std::string_view form) {
    if (!hasCapital(form)) out.add(form);
  });
  return out;
}

const CasedWords& CasedWords::standard() {
  static const CasedWords words = [] {
    auto read = [](const char* path) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      if (in) text << in.rdbuf();
      return text.str();
    };
    std::string dic = read(kStandardList);
    if (dic.empty()) return CasedWords{};
    return fromHunspell(dic, read(kStandardAffixes));
  }();
  return words;
}

void CasedWords::add(std::string_view written) {
  std::string key = lower(written);
  if (among(kNeverFromTheList, key)) return;
  if (key != written) {
    m_written.emplace(std::move(key), std::string(written));
  } else if (!among(kNameOverLowerCase, key)) {
    m_written.erase(key);
  }
}

const std::string* CasedWords::find(std::string_view word) const {
  auto it = m_written.find(lower(word));
  return it == m_written.end() ? nullptr : &it->second;
}

SentenceWriter::SentenceWriter(const std::vector<std::string>& vocabulary, const CasedWords& cased) : m_cased(cased) {
  for (const auto& entry : vocabulary) {
    if (!unicode::isValidUtf8(entry)) continue;
    auto words = unicode::splitAtBlanks(entry);
    if (words.empty()) continue;
    Phrase phrase;
    for (auto& w : words) phrase.lower.push_back(lower(w));
    phrase.written = std::move(words);
    m_phrases.push_back(std::move(phrase));
  }
  // A longer entry wins where two match ("New York City" before "New York"); the first of
  // two that differ in case only wins.
  std::stable_sort(m_phrases.begin(), m_phrases.end(),
                   [](const Phrase& a, const Phrase& b) { return a.lower.size() > b.lower.size(); });
}

std::string SentenceWriter::write(const std::vector<SpeechRecognizer::Recognized>& results) const {
  std::vector<std::string> sentences;
  std::vector<std::string> current;
  double lastEnd = 0;
  bool any = false;
  auto hear = [&](std::string word, double start, double end) {
    if (any && start - lastEnd >= kSentencePause && !current.empty()) {
      sentences.push_back(sentence(std::exchange(current, {})));
    }
    current.push_back(std::move(word));
    lastEnd = end;
    any = true;
  };
  for (const auto& r : results) {
    if (!r.words.empty()) {
      for (const auto& w : r.words) {
        for (auto& piece : unicode::splitAtBlanks(w.text)) hear(std::move(piece), w.start, w.end);
      }
      continue;
    }
    // Without word timings only the result's own span tells where the pauses are.
    auto words = unicode::splitAtBlanks(r.text);
    for (std::size_t i = 0; i < words.size(); ++i) hear(std::move(words[i]), i == 0 ? r.start : lastEnd, r.end);
  }
  if (!current.empty()) sentences.push_back(sentence(std::move(current)));
  std::string out;
  for (const auto& s : sentences) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

std::string SentenceWriter::write(std::string_view heard) const {
  auto words = unicode::splitAtBlanks(heard);
  if (words.empty()) return {};
  return sentence(std::move(words));
}

std::string SentenceWriter::provisional(std::string_view heard) const {
  auto words = unicode::splitAtBlanks(heard);
  if (words.empty()) return {};
  return sentence(std::move(words), false);
}

std::string SentenceWriter::sentence(std::vector<std::string> words, bool ended) const {
  std::vector<std::string> folded;
  folded.reserve(words.size());
  for (const auto& w : words) folded.push_back(lower(w));
  // Whether a word's capitals come from the user's vocabulary: those stand even at the start
  // of a sentence ("iPhone").
  std::vector<bool> fromVocabulary(words.size(), false);

  // Each rule in turn; a word a rule has written is left to the later ones only for its
  // first letter at the start of the sentence.
  std::vector<bool> written(words.size(), false);
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (const auto& phrase : m_phrases) {
      std::size_t n = phrase.lower.size();
      if (i + n > words.size() || !std::equal(phrase.lower.begin(), phrase.lower.end(), folded.begin() + i)) continue;
      bool cased = false;
      for (std::size_t k = 0; k < n; ++k) {
        if (written[i + k] || !hasCapital(phrase.written[k])) continue;
        if (caseOf(words[i + k], phrase.written[k])) {
          written[i + k] = fromVocabulary[i + k] = true;
          cased = true;
        }
      }
      if (cased) break;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (written[i]) continue;
    if (among(kFirstPerson, folded[i])) {
      words[i] = capitalised(words[i]);
      written[i] = true;
      continue;
    }
    const std::string* form = m_cased.find(folded[i]);
    std::string suffix;
    if (!form && folded[i].size() > 2 && folded[i].ends_with("'s")) {
      // A possessive of a name ("anna's") is written as the name.
      form = m_cased.find(std::string_view(folded[i]).substr(0, folded[i].size() - 2));
      suffix = words[i].substr(words[i].size() - 2);
    }
    if (form && caseOf(words[i], *form + suffix)) written[i] = true;
  }
  if (!words.empty() && !fromVocabulary[0]) words[0] = capitalised(words[0]);

  bool question = false;
  if (!folded.empty()) {
    if (among(kInterrogatives, folded[0])) {
      question = true;
    } else if (folded.size() > 1) {
      bool name = hasCapital(words[1]) && !among(kFirstPerson, folded[1]);
      if (among(kAuxiliaries, folded[0])) question = among(kSubjects, folded[1]) || name;
      else if (among(kOrderingAuxiliaries, folded[0])) question = among(kPronouns, folded[1]) || name;
    }
  }
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  if (ended) out += question ? '?' : '.';
  return out;
}

}  // namespace vuro

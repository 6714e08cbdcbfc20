#include "platform/linux/SpeechPocketsphinxVocabulary.h"

// flite's headers declare C functions without saying so to C++.
extern "C" {
#include <flite/cst_lexicon.h>
#include <flite/cst_val.h>
cst_lexicon* cmu_lex_init(void);
}
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/Unicode.h"


namespace vuro::sphinx {

namespace {

// Well past any real entry; a longer one is not looked into at all.
constexpr std::size_t kMostEntryBytes = 512;

void appendUtf8(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(buf, n, U8_MAX_LENGTH, c, error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

// Apostrophes, hyphens and dots may join letters ("O'Brien", "e-mail", "Node.js"); anything
// else (digits, symbols) has no pronunciation.
bool isJoiner(UChar32 c) { return c == '\'' || c == 0x2019 || c == '-' || c == '.'; }

// A word folded for the dictionary, or none when it holds something that cannot be said.
struct Folded {
  std::string text;
  bool capitals = false;
};
std::optional<Folded> fold(std::string_view word) {
  Folded out;
  std::size_t letters = 0, upper = 0;
  int32_t i = 0, n = static_cast<int32_t>(word.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(word.data(), i, n, c);
    if (c < 0) return std::nullopt;
    if (u_isalpha(c)) {
      ++letters;
      if (u_isupper(c)) ++upper;
      appendUtf8(out.text, u_tolower(c));
    } else if (isJoiner(c)) {
      out.text += c == 0x2019 ? '\'' : static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  if (letters == 0 || letters > kMostLettersPerWord) return std::nullopt;
  out.capitals = letters >= 2 && upper == letters;
  return out;
}

// The letters of a lower-case word as a-z, accents dropped ("josé" -> "jose"), or none for a
// letter that has no such form (another script).
std::optional<std::string> asciiLetters(std::string_view word) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  int32_t i = 0, n = static_cast<int32_t>(word.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(word.data(), i, n, c);
    if (c < 0) return std::nullopt;
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case 0xDF: out += "ss"; continue;   // ß
      case 0xE6: out += "ae"; continue;   // æ
      case 0xF8: out += 'o'; continue;    // ø
      case 0x153: out += "oe"; continue;  // œ
      case 0x142: out += 'l'; continue;   // ł
      case 0x111: out += 'd'; continue;   // đ
      case 0xFE: out += "th"; continue;   // þ
      default: break;
    }
    UChar decomposed[8];
    status = U_ZERO_ERROR;
    int32_t len = unorm2_getDecomposition(nfd, c, decomposed, 8, &status);
    if (U_FAILURE(status) || len <= 0 || decomposed[0] >= 0x80 || !u_isalpha(decomposed[0])) return std::nullopt;
    out += static_cast<char>(decomposed[0]);
  }
  return out;
}

// The model's phones (the CMU set without stress).
const std::set<std::string, std::less<>>& modelPhones() {
  static const std::set<std::string, std::less<>> phones{
      "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
      "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
  return phones;
}

// flite speaks the same set with stress marks and two more vowels.
std::optional<std::string> modelPhone(std::string_view flite) {
  std::string phone;
  for (char c : flite) {
    if (c >= '0' && c <= '9') continue;
    phone += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  if (phone == "AX") phone = "AH";
  if (phone == "AXR") phone = "ER";
  if (!modelPhones().count(phone)) return std::nullopt;
  return phone;
}

std::mutex g_lexiconMutex;  // flite's lexicon is not documented as safe across threads

// flite's pronunciation of a piece of a-z letters (an apostrophe allowed), or none.
std::optional<std::string> lexicon(const std::string& piece) {
  std::lock_guard lock(g_lexiconMutex);
  static cst_lexicon* lex = cmu_lex_init();
  if (!lex) return std::nullopt;
  cst_val* phones = lex_lookup(lex, piece.c_str(), nullptr, nullptr);
  std::string out;
  bool ok = phones != nullptr;
  for (const cst_val* v = phones; v && ok; v = val_cdr(v)) {
    const char* name = val_string(val_car(v));
    if (!name || std::strcmp(name, "pau") == 0) continue;
    auto phone = modelPhone(name);
    if (!phone) {
      ok = false;
      break;
    }
    if (!out.empty()) out += ' ';
    out += *phone;
  }
  if (phones) delete_val(phones);
  if (!ok || out.empty()) return std::nullopt;
  return out;
}

// The names of the letters, as a user spells "AWS" or "grpc".
std::string spelledOut(std::string_view letters) {
  static const std::array<const char*, 26> names{
      "EY",  "B IY", "S IY",  "D IY",  "IY",   "EH F", "JH IY", "EY CH",           "AY",  "JH EY", "K EY", "EH L", "EH M",
      "EH N", "OW",  "P IY",  "K Y UW", "AA R", "EH S", "T IY",  "Y UW",            "V IY", "D AH B AH L Y UW", "EH K S",
      "W AY", "Z IY"};
  std::string out;
  for (char c : letters) {
    if (c < 'a' || c > 'z') continue;
    if (!out.empty()) out += ' ';
    out += names[static_cast<std::size_t>(c - 'a')];
  }
  return out;
}

bool hasVowel(std::string_view letters) { return letters.find_first_of("aeiouy") != std::string_view::npos; }

std::string lettersOnly(std::string_view piece) {
  std::string out;
  for (char c : piece)
    if (c >= 'a' && c <= 'z') out += c;
  return out;
}

}  // namespace

std::string Vocabulary::signature() const {
  std::vector<std::string> keys;
  keys.reserve(words.size());
  for (const auto& w : words) keys.push_back(w.text + (w.capitals ? "\x01" : ""));
  std::sort(keys.begin(), keys.end());
  std::string out;
  for (const auto& k : keys) {
    out += k;
    out += '\n';
  }
  return out;
}

Vocabulary vocabularyOf(const std::vector<std::string>& entries) {
  Vocabulary out;
  for (const auto& entry : entries) {
    if (entry.size() > kMostEntryBytes || !unicode::isValidUtf8(entry)) {
      out.skipped.push_back(entry);
      continue;
    }
    auto pieces = unicode::splitAtBlanks(entry);
    if (pieces.empty()) continue;
    std::vector<Folded> folded;
    bool usable = pieces.size() <= kMostWordsPerEntry;
    for (std::size_t i = 0; usable && i < pieces.size(); ++i) {
      auto word = fold(pieces[i]);
      if (!word || !asciiLetters(word->text)) usable = false;
      else folded.push_back(std::move(*word));
    }
    if (!usable) {
      out.skipped.push_back(entry);
      continue;
    }
    for (auto& word : folded) {
      auto same = std::find_if(out.words.begin(), out.words.end(),
                               [&](const Vocabulary::Word& w) { return w.text == word.text; });
      if (same != out.words.end()) {
        same->capitals = same->capitals || word.capitals;
      } else {
        out.words.push_back({std::move(word.text), word.capitals});
      }
    }
  }
  return out;
}

std::vector<std::string> pronunciations(const Vocabulary::Word& word) {
  auto ascii = asciiLetters(word.text);
  if (!ascii) return {};
  // Pieces joined by hyphens and dots are said one after the other ("node.js", "e-mail").
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : *ascii) {
    if (c == '-' || c == '.') {
      if (!piece.empty()) pieces.push_back(std::exchange(piece, {}));
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  if (pieces.empty()) return {};

  std::vector<std::string> out;
  std::string said;
  bool sayable = true;
  for (const auto& p : pieces) {
    std::string letters = lettersOnly(p);
    if (letters.empty()) continue;
    std::optional<std::string> phones;
    if (hasVowel(letters)) phones = lexicon(p);
    if (!phones) phones = spelledOut(letters);
    if (phones->empty()) {
      sayable = false;
      break;
    }
    if (!said.empty()) said += ' ';
    said += *phones;
  }
  if (sayable && !said.empty()) out.push_back(said);
  std::string letters = lettersOnly(*ascii);
  if (word.capitals && letters.size() <= 6) {
    std::string spelled = spelledOut(letters);
    if (!spelled.empty() && std::find(out.begin(), out.end(), spelled) == out.end()) out.push_back(spelled);
  }
  return out;
}

}  // namespace vuro::sphinx

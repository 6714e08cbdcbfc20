#include "mcp/PhraseSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/Unicode.h"
#include "core/Lines.h"

namespace vuro {
namespace {

constexpr std::size_t kContext = 70;

constexpr std::array<unsigned char, 256> kLower = [] {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return t;
}();

// ASCII without CR: every byte is a character of its own and folds to itself or its lower case.
bool simpleText(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size(), i = 0;
  constexpr std::uint64_t high = 0x8080808080808080ull, ones = 0x0101010101010101ull;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    std::uint64_t cr = w ^ (ones * '\r');
    if ((w & high) || ((cr - ones) & ~cr & high)) return false;
  }
  for (; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0x80) || p[i] == '\r') return false;
  return true;
}

// The code point at text[i] and its length in bytes; false for bytes that are no UTF-8.
bool codePointAt(std::string_view text, std::size_t i, char32_t& cp, std::size_t& length) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    cp = c;
    length = 1;
    return true;
  }
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > text.size()) return false;
  char32_t value = c & (0x3F >> (n - 1));
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)) || (value >= 0xD800 && value < 0xE000))
    return false;
  cp = value;
  length = n;
  return true;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// The canonical caseless form: decomposed, folded, decomposed again. Its code points, counted
// with repeats, are those of the parts of any text put together; folding and composing change
// none of them (checked for every code point by the tests).
std::vector<char32_t> caseless(std::string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString u = nfd->normalize(toUnicode(s), status);
  u.foldCase(U_FOLD_CASE_DEFAULT);
  u = nfd->normalize(u, status);
  std::vector<char32_t> out;
  if (U_FAILURE(status)) return out;
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

// Every code point below kTableEnd: whether it is always a character of its own next to others
// of its kind (its grapheme break class is Other, Control or LF), and its key, the folded and
// composed form it has as a character of its own. Above kTableEnd no code point folds or
// decomposes, so each is its own key. Also, for every letter, the code points whose caseless
// form holds it besides the letter itself.
constexpr char32_t kTableEnd = 0x30000;

class CharTable {
 public:
  CharTable() : m_entries(kTableEnd) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    for (char32_t c = 0; c < kTableEnd; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const UChar32 u = static_cast<UChar32>(c);
      auto gcb = u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK);
      std::uint32_t entry = isSingle(c) ? 1 : isExtend(c) ? 2 : 0;
      if (gcb == U_GCB_OTHER) entry |= 4;
      const bool folds = u_hasBinaryProperty(u, UCHAR_CHANGES_WHEN_CASEFOLDED);
      if (U_SUCCESS(status) && (folds || u_getIntPropertyValue(u, UCHAR_NFC_QUICK_CHECK) != UNORM_YES)) {
        UErrorCode e = U_ZERO_ERROR;
        icu::UnicodeString k = nfc->normalize(icu::UnicodeString(u), e);
        k.foldCase(U_FOLD_CASE_DEFAULT);
        k = nfc->normalize(k, e);
        std::string key;
        k.toUTF8String(key);
        if (U_SUCCESS(e) && key != utf8(c) && key.size() < 256) {
          entry |= static_cast<std::uint32_t>(m_pool.size()) << 11 | static_cast<std::uint32_t>(key.size()) << 3;
          m_pool += key;
          if (std::all_of(key.begin(), key.end(), [](char byte) { return !(static_cast<unsigned char>(byte) & 0x80); })) {
            m_asciiKeyed.push_back(utf8(c));
            m_asciiKeyedLead[static_cast<unsigned char>(m_asciiKeyed.back()[0])] = true;
          }
        }
      }
      if (U_SUCCESS(status) && (folds || u_getIntPropertyValue(u, UCHAR_NFD_QUICK_CHECK) != UNORM_YES)) {
        std::vector<char32_t> letters = caseless(utf8(c));
        std::sort(letters.begin(), letters.end());
        letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
        for (char32_t r : letters)
          if (r != c) m_formsOf[r].push_back(c);
      }
      m_entries[c] = entry;
    }
  }

  static bool isSingle(char32_t c) {
    auto gcb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_OTHER || gcb == U_GCB_CONTROL || gcb == U_GCB_LF;
  }

  // A virama joins the consonants on both sides into one character, so it is left to ICU.
  static bool isExtend(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_EXTEND &&
           u_getCombiningClass(static_cast<UChar32>(c)) != 9;
  }

  bool single(char32_t c) const { return c < kTableEnd ? (m_entries[c] & 1) != 0 : isSingle(c); }
  // Marks and the like that join the character before them (grapheme break class Extend).
  bool extend(char32_t c) const { return c < kTableEnd ? (m_entries[c] & 2) != 0 : isExtend(c); }
  // Characters that marks may join (grapheme break class Other).
  bool joinable(char32_t c) const {
    return c < kTableEnd ? (m_entries[c] & 4) != 0
                         : u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
  }

  // The key of a character of its own, appended; its own bytes when folding leaves it as it is.
  void appendKey(char32_t c, std::string_view own, std::string& out) const {
    std::uint32_t entry = c < kTableEnd ? m_entries[c] : 0;
    std::size_t length = (entry >> 3) & 0xFF;
    if (length == 0)
      out.append(own);
    else
      out.append(m_pool, entry >> 11, length);
  }

  // Characters other than ASCII whose key is ASCII (the Kelvin sign, the long s, ß, ligatures),
  // as UTF-8.
  const std::vector<std::string>& asciiKeyed() const { return m_asciiKeyed; }
  bool asciiKeyedLead(unsigned char byte) const { return m_asciiKeyedLead[byte]; }

  const std::vector<char32_t>* formsOf(char32_t r) const {
    auto it = m_formsOf.find(r);
    return it == m_formsOf.end() ? nullptr : &it->second;
  }

 private:
  // key offset << 11 | key length << 3 | joinable << 2 | extend << 1 | single
  std::vector<std::uint32_t> m_entries;
  std::string m_pool;
  std::unordered_map<char32_t, std::vector<char32_t>> m_formsOf;
  std::vector<std::string> m_asciiKeyed;
  std::array<bool, 256> m_asciiKeyedLead{};
};

const CharTable& charTable() {
  static const CharTable table;
  return table;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::string plainClusterKey(std::string_view cluster) { return unicode::nfc(unicode::foldCase(unicode::nfc(cluster))); }

// Folded and composed form of one character; a few hundred distinct ones cover a language.
const std::string& clusterKey(std::string_view cluster) {
  thread_local std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cache;
  if (auto it = cache.find(cluster); it != cache.end()) return it->second;
  if (cache.size() > (1u << 16)) cache.clear();
  return cache.emplace(std::string(cluster), plainClusterKey(cluster)).first->second;
}

// The text's key with, for every character boundary, its byte offset in text and in key.
struct Keyed {
  std::string key;
  std::vector<std::size_t> bounds;
  std::vector<std::size_t> keyAt;
};

// One character of a text read the quick way: where it starts, and its code point when it is
// one alone (0 when marks join it).
struct Character {
  std::uint32_t at;
  char32_t cp;
};

// The characters of a text made of code points that stand alone (grapheme break class Other,
// Control or LF) and marks joining one of class Other; false when the text needs ICU's
// character rules (CR, Hangul, regional indicators, joiners, spacing and prepended marks, a mark
// with nothing before it to join). out ends with the text's end.
bool charactersSimply(std::string_view text, std::vector<Character>& out) {
  const CharTable& table = charTable();
  out.clear();
  bool joinable = false;  // the character before may take marks
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\r') return false;
      out.push_back({static_cast<std::uint32_t>(i), c});
      joinable = c >= 0x20 && c != 0x7F;
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t length;
    if (!codePointAt(text, i, cp, length)) return false;
    if (table.single(cp)) {
      out.push_back({static_cast<std::uint32_t>(i), cp});
      joinable = table.joinable(cp);
    } else if (table.extend(cp) && joinable) {
      out.back().cp = 0;
    } else {
      return false;
    }
    i += length;
  }
  out.push_back({static_cast<std::uint32_t>(text.size()), 0});
  return true;
}

// The key of one character read the quick way.
void appendCharacterKey(std::string_view text, const Character& c, const Character& next, std::string& out) {
  std::string_view own = text.substr(c.at, next.at - c.at);
  if (c.cp != 0 && c.cp < 0x80)
    out.push_back(static_cast<char>(kLower[c.cp]));
  else if (c.cp != 0)
    charTable().appendKey(c.cp, own, out);
  else
    out += clusterKey(own);
}

// The quick way for texts charactersSimply can read; false when the text needs ICU.
bool keyedSimply(std::string_view text, Keyed& k) {
  thread_local std::vector<Character> characters;
  if (!charactersSimply(text, characters)) return false;
  k.bounds.clear();
  k.keyAt.clear();
  k.key.clear();
  k.key.reserve(text.size());
  for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
    k.bounds.push_back(characters[i].at);
    k.keyAt.push_back(k.key.size());
    appendCharacterKey(text, characters[i], characters[i + 1], k.key);
  }
  k.bounds.push_back(text.size());
  k.keyAt.push_back(k.key.size());
  return true;
}

template <class KeyOf>
void keyedByClusters(std::string_view text, Keyed& k, KeyOf&& keyOf) {
  k.bounds = unicode::graphemeBoundaries(text);
  k.keyAt.clear();
  k.key.clear();
  k.keyAt.reserve(k.bounds.size());
  for (std::size_t i = 0; i + 1 < k.bounds.size(); ++i) {
    k.keyAt.push_back(k.key.size());
    k.key += keyOf(text.substr(k.bounds[i], k.bounds[i + 1] - k.bounds[i]));
  }
  k.keyAt.push_back(k.key.size());
}

Keyed keyed(std::string_view text) {
  Keyed k;
  if (keyedSimply(text, k)) return k;
  keyedByClusters(text, k, [](std::string_view cluster) -> const std::string& { return clusterKey(cluster); });
  return k;
}

// Matches of key in a keyed text: found in the key, kept where both ends are character boundaries.
std::vector<PhraseSearch::Range> matchesIn(const Keyed& k, const std::string& key) {
  std::vector<PhraseSearch::Range> out;
  const std::size_t m = key.size();
  if (m == 0) return out;
  auto boundaryIndex = [&](std::size_t keyOffset) -> std::ptrdiff_t {
    auto it = std::lower_bound(k.keyAt.begin(), k.keyAt.end(), keyOffset);
    return it != k.keyAt.end() && *it == keyOffset ? it - k.keyAt.begin() : -1;
  };
  for (std::size_t from = 0;;) {
    std::size_t p = k.key.find(key, from);
    if (p == std::string::npos) break;
    std::ptrdiff_t b = boundaryIndex(p), e = b < 0 ? -1 : boundaryIndex(p + m);
    if (b < 0 || e < 0) {
      from = p + 1;
      continue;
    }
    out.push_back({k.bounds[static_cast<std::size_t>(b)], k.bounds[static_cast<std::size_t>(e)]});
    from = p + m;
  }
  return out;
}

// Character boundaries, the quick way where the text allows it.
std::vector<std::size_t> boundaries(std::string_view text) {
  Keyed k;
  if (keyedSimply(text, k)) return std::move(k.bounds);
  return unicode::graphemeBoundaries(text);
}

// Offsets in t[from, last] whose lower-case byte is first, in order.
std::size_t nextCandidate(const unsigned char* t, std::size_t from, std::size_t last, unsigned char first) {
#if defined(__SSE2__)
  const unsigned char upper = first >= 'a' && first <= 'z' ? static_cast<unsigned char>(first - 32) : first;
  const __m128i lo = _mm_set1_epi8(static_cast<char>(first)), up = _mm_set1_epi8(static_cast<char>(upper));
  while (from + 16 <= last + 1) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lo), _mm_cmpeq_epi8(block, up)));
    if (mask) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  while (from <= last && kLower[t[from]] != first) ++from;
  return from;
}

// The first offset at or after from where one of probes starts, or text.size(). A probe is the
// first two bytes of a letter's form, or its one byte.
std::size_t nextProbe(std::string_view text, std::size_t from, const std::vector<PhraseSearch::Probe>& probes) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
#if defined(__SSE2__)
  __m128i first[PhraseSearch::kMostProbes], second[PhraseSearch::kMostProbes];
  const std::size_t count = probes.size();
  for (std::size_t i = 0; i < count; ++i) {
    first[i] = _mm_set1_epi8(static_cast<char>(probes[i].bytes[0]));
    second[i] = _mm_set1_epi8(static_cast<char>(probes[i].bytes[1]));
  }
  while (from + 17 <= n) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from + 1));
    __m128i hit = _mm_setzero_si128();
    for (std::size_t i = 0; i < count; ++i) {
      __m128i e = _mm_cmpeq_epi8(here, first[i]);
      if (probes[i].size == 2) e = _mm_and_si128(e, _mm_cmpeq_epi8(next, second[i]));
      hit = _mm_or_si128(hit, e);
    }
    int mask = _mm_movemask_epi8(hit);
    if (mask) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from < n; ++from)
    for (const auto& p : probes)
      if (t[from] == p.bytes[0] && (p.size == 1 || (from + 1 < n && t[from + 1] == p.bytes[1]))) return from;
  return n;
}

// How often a letter turns up in notes, lower for rarer ones. Letters of the note files' own
// keys are common in the stored files whatever the notes say.
int commonness(char32_t r) {
  static const std::string_view byFrequency = "etaoinsrhldcumfpgwybvkxjqz";
  static const std::string_view inKeys = "abcdeghilmnoqrstuwxy";
  // Letters of Cyrillic and Greek from the most to the least frequent.
  static const std::u32string_view cyrillic = U"\u043e\u0435\u0430\u0438\u043d\u0442\u0441\u0440\u0432\u043b\u043a\u043c\u0434\u043f\u0443\u044f\u044b\u0437\u044c\u0431\u0433\u0447\u0439\u0445\u0436\u0448\u044e\u0446\u0449\u044d\u0444\u044a\u0451";
  static const std::u32string_view greek = U"\u03b1\u03bf\u03b9\u03b5\u03c4\u03c3\u03bd\u03b7\u03c5\u03c1\u03c0\u03ba\u03bc\u03bb\u03c9\u03b4\u03b3\u03c7\u03b8\u03c6\u03b2\u03be\u03b6\u03c8";
  if (auto at = cyrillic.find(r); at != std::u32string_view::npos) return 90 - 2 * static_cast<int>(at);
  if (auto at = greek.find(r); at != std::u32string_view::npos) return 90 - 2 * static_cast<int>(at);
  if (r >= 0x80) return r >= 0x3000 ? 45 : 50;
  auto c = static_cast<char>(r);
  if (c >= '0' && c <= '9') return 40;
  auto at = byFrequency.find(c);
  if (at == std::string_view::npos) return 200;  // blanks and punctuation
  int score = 100 - static_cast<int>(at) * 3;
  if (inKeys.find(c) != std::string_view::npos) score += 60;
  return score;
}

// Characters the note files store escaped: a match holding one is not in the stored bytes as such.
bool escapedInFiles(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '/') return true;
    if (c == 0xC2 && i + 1 < key.size() && static_cast<unsigned char>(key[i + 1]) == 0x85) return true;
    if (c == 0xE2 && key.substr(i, 3) == "\u2028") return true;
    if (c == 0xE2 && key.substr(i, 3) == "\u2029") return true;
  }
  return false;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return !(static_cast<unsigned char>(c) & 0x80); });
}

// Whether lower(text) holds key, an ASCII key.
bool holdsIgnoringAsciiCase(std::string_view text, std::string_view key) {
  if (key.empty() || text.size() < key.size()) return false;
  for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < key.size() && kLower[static_cast<unsigned char>(text[i + j])] == static_cast<unsigned char>(key[j])) ++j;
    if (j == key.size()) return true;
  }
  return false;
}

// Whether text holds a character other than ASCII whose key is ASCII.
bool holdsAsciiKeyed(std::string_view text) {
  const CharTable& table = charTable();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!table.asciiKeyedLead(static_cast<unsigned char>(text[i]))) continue;
    for (const auto& c : table.asciiKeyed())
      if (text.compare(i, c.size(), c) == 0) return true;
  }
  return false;
}

// Whether the quote at bytes[i] ends or begins a JSON text, not escaped by a backslash.
bool unescapedQuote(std::string_view bytes, std::size_t i) {
  std::size_t backslashes = 0;
  while (backslashes < i && bytes[i - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

// The JSON text around bytes[at] with its escapes undone, into out; where bytes[at] went, or
// nothing when the text is not simply escaped (its bytes say nothing then).
std::optional<std::size_t> storedText(std::string_view bytes, std::size_t at, std::string& out) {
  std::size_t open = at;
  do {
    auto p = open == 0 ? nullptr : static_cast<const char*>(memrchr(bytes.data(), '"', open));
    if (!p) return std::nullopt;
    open = static_cast<std::size_t>(p - bytes.data());
  } while (!unescapedQuote(bytes, open));
  std::size_t close = at;
  do {
    auto p = static_cast<const char*>(std::memchr(bytes.data() + close, '"', bytes.size() - close));
    if (!p) return std::nullopt;
    close = static_cast<std::size_t>(p - bytes.data());
  } while (!unescapedQuote(bytes, close) && ++close);
  out.clear();
  std::optional<std::size_t> where;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (i == at) where = out.size();
    char c = bytes[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == close) return std::nullopt;
    switch (bytes[i]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      default: return std::nullopt;
    }
  }
  return where;
}

}  // namespace

PhraseSearch::PhraseSearch(std::string_view phrase) : m_key(keyed(phrase).key) {
  m_asciiKey = isAscii(m_key);
  if (m_key.empty()) return;
  // The rarest letter of the caseless phrase with every form that holds it: a match holds one
  // of them, and spans at most four bytes for each code point of the caseless phrase.
  const CharTable& table = charTable();
  const std::vector<char32_t> letters = caseless(m_key);
  int best = 1 << 30;
  char32_t rarest = 0;
  // Each letter is weighed once, however often the phrase holds it.
  std::unordered_set<char32_t> weighed;
  for (char32_t r : letters) {
    if (u_getCombiningClass(static_cast<UChar32>(r)) != 0 || !weighed.insert(r).second) continue;
    std::vector<char32_t> all{r};
    if (const auto* more = table.formsOf(r)) all.insert(all.end(), more->begin(), more->end());
    std::vector<Form> forms;
    std::vector<Probe> probes;
    for (char32_t c : all) {
      std::string bytes = utf8(c);
      Form f;
      f.size = static_cast<unsigned char>(bytes.size());
      std::memcpy(f.bytes, bytes.data(), bytes.size());
      forms.push_back(f);
      Probe p;
      p.size = f.size == 1 ? 1 : 2;
      p.bytes[0] = f.bytes[0];
      p.bytes[1] = f.size == 1 ? 0 : f.bytes[1];
      if (std::none_of(probes.begin(), probes.end(), [&](const Probe& q) {
            return q.size == p.size && q.bytes[0] == p.bytes[0] && q.bytes[1] == p.bytes[1];
          }))
        probes.push_back(p);
    }
    if (probes.size() > kMostProbes) {
      // Too many forms to look for their first two bytes: their first bytes alone.
      std::vector<Probe> leads;
      for (const Probe& p : probes)
        if (std::none_of(leads.begin(), leads.end(), [&](const Probe& q) { return q.bytes[0] == p.bytes[0]; }))
          leads.push_back(Probe{{p.bytes[0], 0}, 1});
      if (leads.size() > kMostProbes) continue;
      probes = std::move(leads);
    }
    int score = commonness(r) + static_cast<int>(probes.size());
    if (score < best) {
      best = score;
      rarest = r;
      m_forms = std::move(forms);
      m_probes = std::move(probes);
    }
  }
  m_reach = 4 * letters.size() + 4;
  // No character folds to more than one and a half code points of the caseless phrase for each
  // of its bytes (U+0390, two bytes, gives three), so a match spans well over a quarter of a
  // byte for each: a shorter text holds none, however long the phrase.
  m_shortest = letters.size() / 4;
  if (!m_asciiKey && !m_forms.empty()) {
    // Letters with many forms (Latin ones with their accented kin) say little and cost much.
    constexpr std::size_t kMostForms = 8;
    std::vector<char32_t> others;
    std::unordered_set<char32_t> taken{rarest};
    for (char32_t r : letters)
      if (u_getCombiningClass(static_cast<UChar32>(r)) == 0 && taken.insert(r).second) others.push_back(r);
    for (char32_t r : others) {
      std::vector<Form> forms;
      auto add = [&](char32_t c) {
        std::string bytes = utf8(c);
        Form f;
        f.size = static_cast<unsigned char>(bytes.size());
        std::memcpy(f.bytes, bytes.data(), bytes.size());
        forms.push_back(f);
      };
      add(r);
      if (const auto* more = table.formsOf(r))
        for (char32_t c : *more) add(c);
      if (forms.size() <= kMostForms) m_letters.push_back(std::move(forms));
    }
  }
  m_fileFilter = !m_forms.empty() && !escapedInFiles(m_key);
}

bool PhraseSearch::mayOccurInFile(std::string_view bytes) const {
  if (bytes.size() < m_shortest) return false;  // escapes only lengthen a text
  if (!m_fileFilter) return true;
  if (mayOccur(bytes, true)) return true;
  // Another writer may have escaped any character as \uXXXX.
  for (const char* p = bytes.data(), *end = p + bytes.size();
       (p = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
    if (p + 1 < end && p[1] == 'u') return true;
  return false;
}

bool PhraseSearch::occurs(std::string_view text) const {
  if (m_forms.empty()) return !exactRanges(text).empty();
  bool sure = true;
  if (!mayOccur(text, false, &sure)) return false;
  return sure || !exactRanges(text).empty();
}

bool PhraseSearch::mayOccur(std::string_view text, bool fileBytes, bool* sure) const {
  if (text.size() < m_shortest) return false;
  if (m_forms.empty()) {
    if (sure) *sure = false;
    return true;
  }
  for (std::size_t at = nextProbe(text, 0, m_probes); at < text.size(); at = nextProbe(text, at + 1, m_probes)) {
    for (const Form& f : m_forms) {
      if (at + f.size > text.size()) continue;
      std::size_t same = 0;
      while (same < f.size && static_cast<unsigned char>(text[at + same]) == f.bytes[same]) ++same;
      if (same == f.size) {
        if (occursAround(text, at, fileBytes, sure)) return true;
        break;
      }
    }
  }
  return false;
}

// Whether the window holds a form of each of the phrase's other letters, as bytes: a match holds
// them all.
bool PhraseSearch::holdsEveryLetter(std::string_view window) const {
  for (const auto& forms : m_letters) {
    bool held = false;
    for (const Form& f : forms) {
      if (memmem(window.data(), window.size(), f.bytes, f.size)) {
        held = true;
        break;
      }
    }
    if (!held) return false;
  }
  return true;
}

bool PhraseSearch::occursAround(std::string_view text, std::size_t at, bool fileBytes, bool* sure) const {
  std::size_t lo = at > m_reach ? at - m_reach : 0, hi = std::min(text.size(), at + m_reach);
  if (!holdsEveryLetter(text.substr(lo, hi - lo))) return false;
  // A match of ASCII characters is found by comparing bytes: each is a character of its own,
  // and no escape of the stored files stands inside a match.
  const std::string_view window = text.substr(lo, hi - lo);
  if (isAscii(window)) {
    const bool found = m_asciiKey && holdsIgnoringAsciiCase(window, m_key);
    // Sure only where the window's ends are character boundaries and no CR LF stands inside.
    auto edge = [&](std::size_t i) {
      return i == 0 || i == text.size() ||
             (!(static_cast<unsigned char>(text[i - 1]) & 0x80) && !(static_cast<unsigned char>(text[i]) & 0x80) &&
              text[i - 1] != '\r');
    };
    if (found && sure && (fileBytes || !edge(lo) || !edge(hi) || window.find('\r') != std::string_view::npos))
      *sure = false;
    return found;
  }
  // In the stored bytes, the text around it is read out of its quotes first. For an ASCII phrase
  // that is needed only where the phrase stands in ASCII bytes or a character whose key is ASCII
  // stands near: every other character has a key of other bytes, and no escape of the stored
  // files stands for a character of the phrase.
  if (fileBytes && m_asciiKey && !holdsIgnoringAsciiCase(window, m_key) && !holdsAsciiKeyed(window))
    return false;
  if (fileBytes) {
    thread_local std::string unquoted;
    std::optional<std::size_t> inside = storedText(text, at, unquoted);
    return !inside || occursAround(unquoted, *inside, false, nullptr);
  }
  // Elsewhere the window grows to character boundaries that hold whatever stands around it:
  // between two ASCII bytes other than CR LF.
  constexpr std::size_t kFarthest = 512;
  auto ascii = [&](std::size_t i) { return !(static_cast<unsigned char>(text[i]) & 0x80); };
  auto boundary = [&](std::size_t i) { return ascii(i - 1) && ascii(i) && text[i - 1] != '\r'; };
  auto unsure = [&] {
    if (sure) *sure = false;
    return true;
  };
  for (std::size_t limit = lo > kFarthest ? lo - kFarthest : 0; lo > 0 && !boundary(lo); --lo)
    if (lo == limit) return unsure();
  for (std::size_t limit = hi + kFarthest; hi < text.size() && !boundary(hi); ++hi)
    if (hi == limit) return unsure();
  return occursIn(text.substr(lo, hi - lo));
}

bool PhraseSearch::occursIn(std::string_view window) const {
  // Where the characters can be read the quick way, their keys are compared as they come.
  thread_local std::vector<Character> characters;
  if (!charactersSimply(window, characters)) return !exactRanges(window).empty();
  thread_local std::string key;
  for (std::size_t b = 0; b + 1 < characters.size(); ++b) {
    std::size_t matched = 0;
    for (std::size_t e = b; e + 1 < characters.size(); ++e) {
      const char32_t cp = characters[e].cp;
      if (cp != 0 && cp < 0x80) {
        if (static_cast<char>(kLower[cp]) != m_key[matched]) break;
        ++matched;
      } else {
        key.clear();
        appendCharacterKey(window, characters[e], characters[e + 1], key);
        if (key.size() > m_key.size() - matched || key[0] != m_key[matched] ||
            m_key.compare(matched, key.size(), key) != 0)
          break;
        matched += key.size();
      }
      if (matched == m_key.size()) return true;
    }
  }
  return false;
}

std::vector<PhraseSearch::Range> PhraseSearch::ranges(std::string_view text) const {
  if (!mayOccur(text, false)) return {};
  return exactRanges(text);
}

std::size_t PhraseSearch::count(std::string_view text, std::size_t keep, std::vector<Range>& first) const {
  first.clear();
  if (!mayOccur(text, false)) return 0;
  return exactMatches(text, keep, first);
}

std::vector<PhraseSearch::Range> PhraseSearch::exactRanges(std::string_view text) const {
  std::vector<Range> out;
  exactMatches(text, std::numeric_limits<std::size_t>::max(), out);
  return out;
}

std::size_t PhraseSearch::exactMatches(std::string_view text, std::size_t keep, std::vector<Range>& out) const {
  const std::size_t m = m_key.size();
  if (m == 0 || text.size() < m_shortest) return 0;
  if (simpleText(text)) {
    // Counted as they are found: a long text of many matches keeps only the first few.
    if (!m_asciiKey || text.size() < m) return 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* q = reinterpret_cast<const unsigned char*>(m_key.data());
    const unsigned char first = q[0];
    const std::size_t last = text.size() - m;
    std::size_t found = 0;
    for (std::size_t i = 0; i <= last;) {
      i = nextCandidate(t, i, last, first);
      if (i > last) break;
      std::size_t j = 1;
      while (j < m && kLower[t[i + j]] == q[j]) ++j;
      if (j == m) {
        if (found++ < keep) out.push_back({i, i + m});
        i += m;
      } else {
        ++i;
      }
    }
    return found;
  }
  auto all = matchesIn(keyed(text), m_key);
  const std::size_t found = all.size();
  if (found > keep) all.resize(keep);
  if (out.empty()) {
    out = std::move(all);
  } else {
    out.insert(out.end(), all.begin(), all.end());
  }
  return found;
}

std::vector<PhraseSearch::Range> PhraseSearch::plainRanges(std::string_view phrase, std::string_view text) {
  Keyed q, k;
  keyedByClusters(phrase, q, plainClusterKey);
  keyedByClusters(text, k, plainClusterKey);
  return matchesIn(k, q.key);
}

std::string PhraseSearch::snippet(std::string_view text, Range match) {
  std::size_t from, to;
  if (simpleText(text)) {
    from = match.begin > kContext ? match.begin - kContext : 0;
    to = std::min(text.size(), match.end + kContext);
  } else {
    auto bounds = boundaries(text);
    auto index = [&](std::size_t offset) {
      return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
    };
    std::size_t b = index(match.begin), e = index(match.end), lastIndex = bounds.size() - 1;
    from = bounds[b > kContext ? b - kContext : 0];
    to = bounds[std::min(lastIndex, e + kContext)];
  }
  std::string out;
  if (from != 0) out = "...";
  bool first = true;
  for (std::string_view stretch : Lines::nonEmpty(text.substr(from, to - from))) {
    if (!first) out.push_back(' ');
    out.append(stretch);
    first = false;
  }
  if (to != text.size()) out += "...";
  return out;
}

}  // namespace vuro

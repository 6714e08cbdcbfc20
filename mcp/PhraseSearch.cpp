#include "mcp/PhraseSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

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

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Folded and composed form of one character; a few hundred distinct ones cover a language.
const std::string& clusterKey(std::string_view cluster) {
  thread_local std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cache;
  if (auto it = cache.find(cluster); it != cache.end()) return it->second;
  if (cache.size() > (1u << 16)) cache.clear();
  std::string key = unicode::nfc(unicode::foldCase(unicode::nfc(cluster)));
  return cache.emplace(std::string(cluster), std::move(key)).first->second;
}

// The text's key with, for every character boundary, its byte offset in text and in key.
struct Keyed {
  std::string key;
  std::vector<std::size_t> bounds;
  std::vector<std::size_t> keyAt;
};

// Two-byte characters (U+0080...U+07FF) that are a character of their own next to any other such
// character or ASCII, and that composition never touches (quick check yes, combining class 0),
// with their folded form. Texts made only of these and ASCII without CR are already composed and
// need no break iterator.
struct TwoByteTable {
  std::array<bool, 0x800> simple{};
  std::array<std::string, 0x800> key;
  TwoByteTable() {
    for (UChar32 c = 0x80; c < 0x800; ++c) {
      auto gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
      if (gcb != U_GCB_OTHER && gcb != U_GCB_CONTROL) continue;
      if (u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) != UNORM_YES || u_getCombiningClass(c) != 0) continue;
      char utf8[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      simple[static_cast<std::size_t>(c)] = true;
      key[static_cast<std::size_t>(c)] = unicode::nfc(unicode::foldCase(std::string_view(utf8, 2)));
    }
  }
};

const TwoByteTable& twoByteTable() {
  static const TwoByteTable table;
  return table;
}

// The two-byte character at p (a lead byte C2...DF followed by a continuation byte), or -1.
int twoByte(std::string_view text, std::size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0xC2 || lead > 0xDF || i + 1 >= text.size()) return -1;
  auto next = static_cast<unsigned char>(text[i + 1]);
  if ((next & 0xC0) != 0x80) return -1;
  return ((lead & 0x1F) << 6) | (next & 0x3F);
}

// The quick way for ASCII and simple two-byte characters; false when the text needs ICU.
bool keyedSimply(std::string_view text, Keyed& k) {
  const TwoByteTable& table = twoByteTable();
  k.bounds.clear();
  k.keyAt.clear();
  k.key.clear();
  k.key.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    k.bounds.push_back(i);
    k.keyAt.push_back(k.key.size());
    if (c < 0x80) {
      if (c == '\r') return false;
      k.key.push_back(static_cast<char>(kLower[c]));
      ++i;
      continue;
    }
    int cp = twoByte(text, i);
    if (cp < 0 || !table.simple[static_cast<std::size_t>(cp)]) return false;
    k.key += table.key[static_cast<std::size_t>(cp)];
    i += 2;
  }
  k.bounds.push_back(text.size());
  k.keyAt.push_back(k.key.size());
  return true;
}

Keyed keyed(std::string_view text) {
  Keyed k;
  if (keyedSimply(text, k)) return k;
  k.bounds = unicode::graphemeBoundaries(text);
  k.keyAt.clear();
  k.key.clear();
  k.keyAt.reserve(k.bounds.size());
  for (std::size_t i = 0; i + 1 < k.bounds.size(); ++i) {
    k.keyAt.push_back(k.key.size());
    std::string_view cluster = text.substr(k.bounds[i], k.bounds[i + 1] - k.bounds[i]);
    if (cluster.size() == 1 && !(static_cast<unsigned char>(cluster[0]) & 0x80))
      k.key.push_back(static_cast<char>(kLower[static_cast<unsigned char>(cluster[0])]));
    else
      k.key += clusterKey(cluster);
  }
  k.keyAt.push_back(k.key.size());
  return k;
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

}  // namespace

PhraseSearch::PhraseSearch(std::string_view phrase) : m_key(keyed(phrase).key) {
  for (char c : m_key)
    if (static_cast<unsigned char>(c) & 0x80) m_asciiKey = false;
}

std::vector<PhraseSearch::Range> PhraseSearch::ranges(std::string_view text) const {
  std::vector<Range> out;
  const std::size_t m = m_key.size();
  if (m == 0) return out;
  if (simpleText(text)) {
    if (!m_asciiKey || text.size() < m) return out;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* q = reinterpret_cast<const unsigned char*>(m_key.data());
    const unsigned char first = q[0];
    const std::size_t last = text.size() - m;
    for (std::size_t i = 0; i <= last;) {
      i = nextCandidate(t, i, last, first);
      if (i > last) break;
      std::size_t j = 1;
      while (j < m && kLower[t[i + j]] == q[j]) ++j;
      if (j == m) {
        out.push_back({i, i + m});
        i += m;
      } else {
        ++i;
      }
    }
    return out;
  }
  Keyed k = keyed(text);
  auto boundaryIndex = [&](std::size_t keyOffset) -> std::ptrdiff_t {
    auto it = std::lower_bound(k.keyAt.begin(), k.keyAt.end(), keyOffset);
    return it != k.keyAt.end() && *it == keyOffset ? it - k.keyAt.begin() : -1;
  };
  for (std::size_t from = 0;;) {
    std::size_t p = k.key.find(m_key, from);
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

// The text helpers every layer uses on outside text.
#include <algorithm>

#include "core/Unicode.h"
#include "FuzzSupport.h"

using namespace vuro;
using namespace vuro::unicode;

namespace {

char32_t firstCodePoint(std::string_view s) {
  auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return c;
  int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t cp = c & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0x3F);
  return cp;
}

char32_t lastCodePoint(std::string_view s) {
  std::size_t at = s.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return firstCodePoint(s.substr(at));
}

// Properties of the helpers on valid text.
void checkValid(std::string_view s) {
  VURO_FUZZ_CHECK(isValidUtf8(s));
  VURO_FUZZ_CHECK(repaired(s) == s);

  const auto bounds = graphemeBoundaries(s);
  VURO_FUZZ_CHECK(bounds.front() == 0 && bounds.back() == s.size());
  VURO_FUZZ_CHECK(s.empty() ? bounds.size() == 1 : std::adjacent_find(bounds.begin(), bounds.end(), std::greater_equal<>()) == bounds.end());
  for (std::size_t b : bounds)
    VURO_FUZZ_CHECK(b == s.size() || (static_cast<unsigned char>(s[b]) & 0xC0) != 0x80);
  VURO_FUZZ_CHECK(graphemeCount(s) == bounds.size() - 1);
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, bounds.size()}) {
    const std::string prefix = prefixGraphemes(s, n);
    VURO_FUZZ_CHECK(s.starts_with(prefix));
    VURO_FUZZ_CHECK(std::binary_search(bounds.begin(), bounds.end(), prefix.size()));
    VURO_FUZZ_CHECK(graphemeCount(prefix) == std::min(n, bounds.size() - 1));
  }

  const std::string t = trimmed(s);
  VURO_FUZZ_CHECK(s.find(t) != std::string_view::npos);
  VURO_FUZZ_CHECK(isBlankText(s) == t.empty());
  if (!t.empty()) VURO_FUZZ_CHECK(!isBlank(firstCodePoint(t)) && !isBlank(lastCodePoint(t)));
  for (const auto& piece : splitAtBlanks(s)) {
    VURO_FUZZ_CHECK(!piece.empty() && isValidUtf8(piece));
    VURO_FUZZ_CHECK(trimmed(piece) == piece);
  }

  const std::string composed = nfc(s);
  VURO_FUZZ_CHECK(isValidUtf8(composed));
  VURO_FUZZ_CHECK(nfc(composed) == composed);
  VURO_FUZZ_CHECK(canonicallyEqual(s, composed));
  const std::string folded = foldCase(s);
  VURO_FUZZ_CHECK(isValidUtf8(folded));
  VURO_FUZZ_CHECK(foldCase(folded) == folded);

  const std::string clean = withoutControls(s);
  VURO_FUZZ_CHECK(isValidUtf8(clean));
  VURO_FUZZ_CHECK(withoutControls(clean) == clean);
  VURO_FUZZ_CHECK(utf16Length(s) >= bounds.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::text(data, size);
  const std::string fixed = repaired(bytes);
  VURO_FUZZ_CHECK(isValidUtf8(fixed));
  VURO_FUZZ_CHECK(isValidUtf8(withoutControls(bytes)));
  checkValid(fixed);
  // On ill-formed bytes the helpers only need to stay safe.
  if (!isValidUtf8(bytes)) {
    (void)graphemeBoundaries(bytes);
    (void)graphemeCount(bytes);
    (void)prefixGraphemes(bytes, 2);
    (void)trimmed(bytes);
    (void)splitAtBlanks(bytes);
    (void)nfc(bytes);
    (void)foldCase(bytes);
    (void)canonicallyEqual(bytes, fixed);
    (void)utf16Length(bytes);
  }
  return 0;
}

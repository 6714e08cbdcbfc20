#include "core/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

#include "core/Utf8.h"

namespace vuro::unicode {
namespace {

// Decodes one code point at i (advancing i); invalid bytes come back as U+FFFD.
char32_t next(std::string_view s, std::size_t& i) {
  char32_t c = utf8::next(s, i);
  return c == utf8::kInvalid ? 0xFFFD : c;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  return iterator.get();
}

const icu::Normalizer2* nfcInstance() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? n : nullptr;
}

}  // namespace

bool isBlank(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  auto type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimmed(std::string_view s) {
  std::size_t begin = 0, i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    if (!isBlank(next(s, i))) {
      begin = at;
      break;
    }
    begin = i;
  }
  std::size_t end = begin;
  i = begin;
  while (i < s.size()) {
    if (!isBlank(next(s, i))) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

bool isBlankText(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size())
    if (!isBlank(next(s, i))) return false;
  return true;
}

std::vector<std::string> splitAtBlanks(std::string_view s) {
  std::vector<std::string> pieces;
  std::size_t i = 0, start = 0;
  while (i < s.size()) {
    std::size_t at = i;
    if (isBlank(next(s, i))) {
      if (at > start) pieces.emplace_back(s.substr(start, at - start));
      start = i;
    }
  }
  if (s.size() > start) pieces.emplace_back(s.substr(start));
  return pieces;
}

std::vector<std::size_t> graphemeBoundaries(std::string_view s) {
  std::vector<std::size_t> out{0};
  if (s.empty()) return out;
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (!it || U_FAILURE(status)) {
    // Without ICU data fall back to code points, which still never splits a sequence.
    std::size_t i = 0;
    while (i < s.size()) {
      next(s, i);
      out.push_back(i);
    }
    if (text) utext_close(text);
    return out;
  }
  it->setText(text, status);
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(static_cast<std::size_t>(b));
  utext_close(text);
  if (out.back() != s.size()) out.push_back(s.size());
  return out;
}

std::size_t graphemeCount(std::string_view s) {
  if (isAscii(s)) {
    // CR LF is the only ASCII cluster of two.
    std::size_t n = s.size();
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
      if (s[i] == '\r' && s[i + 1] == '\n') --n;
    return n;
  }
  return graphemeBoundaries(s).size() - 1;
}

std::string prefixGraphemes(std::string_view s, std::size_t maxGraphemes) {
  if (maxGraphemes == 0) return {};
  auto bounds = graphemeBoundaries(s);
  if (bounds.size() - 1 <= maxGraphemes) return std::string(s);
  return std::string(s.substr(0, bounds[maxGraphemes]));
}

std::string nfc(std::string_view s) {
  if (isAscii(s)) return std::string(s);
  const icu::Normalizer2* n = nfcInstance();
  if (!n) return std::string(s);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(toUnicode(s), status);
  return U_SUCCESS(status) ? toUtf8(out) : std::string(s);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

std::string foldCase(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = toUnicode(s);
  u.foldCase(U_FOLD_CASE_DEFAULT);
  return toUtf8(u);
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (utf8::next(s, i) == utf8::kInvalid) return false;
  }
  return true;
}

std::string repaired(std::string_view s) {
  if (isValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = next(s, i);
    if (c == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD"))
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(at, i - at));
  }
  return out;
}

std::string withoutControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = next(s, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    if (c == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD")) {
      out += "\xEF\xBF\xBD";  // an invalid byte becomes the replacement character
      continue;
    }
    out.append(s.substr(at, i - at));
  }
  return out;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0, i = 0;
  while (i < s.size()) n += next(s, i) > 0xFFFF ? 2 : 1;
  return n;
}

}  // namespace vuro::unicode

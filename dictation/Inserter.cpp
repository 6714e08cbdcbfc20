#include "dictation/Inserter.h"

#include "core/Unicode.h"

namespace vuro {

namespace {

// Decodes one code point at i and moves i past it; a malformed byte counts as itself.
char32_t next(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

}  // namespace

std::string Inserter::keepingEdges(std::string_view old, std::string_view replacement) {
  // The end of the leading run and the start of the trailing run, in bytes.
  std::size_t leadEnd = 0, trailStart = 0, i = 0;
  bool inLead = true;
  while (i < old.size()) {
    bool blank = unicode::isBlank(next(old, i));
    if (inLead && blank) leadEnd = i;
    if (!blank) {
      inLead = false;
      trailStart = i;
    }
  }
  if (inLead) trailStart = leadEnd;  // all blank: one run, not counted twice
  std::string out(old.substr(0, leadEnd));
  out += replacement;
  out += old.substr(std::max(trailStart, leadEnd));
  return out;
}

}  // namespace vuro

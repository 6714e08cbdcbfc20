#include "dictation/Inserter.h"

#include "core/Unicode.h"
#include "core/Utf8.h"

namespace vuro {

std::string Inserter::keepingEdges(std::string_view old, std::string_view replacement) {
  // The end of the leading run and the start of the trailing run, in bytes.
  std::size_t leadEnd = 0, trailStart = 0, i = 0;
  bool inLead = true;
  while (i < old.size()) {
    // An ill-formed byte is not blank: it is kept with the text around it.
    bool blank = unicode::isBlank(utf8::next(old, i));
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

#include "notes/LogText.h"

#include <charconv>
#include <cmath>

#include "core/Unicode.h"

namespace vuro::logtext {

std::string plain(std::string_view text) {
  std::string clean = unicode::withoutControls(text);
  std::string out;
  out.reserve(clean.size());
  for (char c : clean) out += (c == '"' || c == '\\') ? '\'' : c;
  return out.empty() ? "?" : out;
}

std::string fixed2(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0.00";
  return std::string(buffer, end);
}

}  // namespace vuro::logtext

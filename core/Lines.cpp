#include "core/Lines.h"

namespace vuro {

std::vector<std::string_view> Lines::nonEmpty(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  auto cut = [&](std::size_t breakLength) {
    if (i > start) out.push_back(text.substr(start, i - start));
    i += breakLength;
    start = i;
  };
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x0A && c <= 0x0D) {
      cut(1);  // a CR LF pair leaves an empty stretch between, which is dropped
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      cut(2);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      cut(3);
    } else {
      ++i;
    }
  }
  i = text.size();
  if (i > start) out.push_back(text.substr(start, i - start));
  return out;
}

}  // namespace vuro

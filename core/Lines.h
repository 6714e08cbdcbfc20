#pragma once
#include <string_view>
#include <vector>

namespace vuro {

// Splitting at every kind of line break: LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029.
class Lines {
 public:
  Lines() = delete;
  // The stretches of text between line breaks, empty ones dropped.
  static std::vector<std::string_view> nonEmpty(std::string_view text);
};

}  // namespace vuro

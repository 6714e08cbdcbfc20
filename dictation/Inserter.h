#pragma once
#include <string>
#include <string_view>

namespace vuro {

// Typing results into the focused field and the text rules that go with it.
class Inserter {
 public:
  // The new text with the white space that leads and trails the old text around it, so a
  // rewritten selection keeps its place in the sentence. The new text is not trimmed.
  static std::string keepingEdges(std::string_view old, std::string_view replacement);
};

}  // namespace vuro

#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vuro {

// A phrase prepared once and found in many texts, ignoring case but not diacritics; composed
// and decomposed forms of a letter match. Matches start and end on character boundaries.
class PhraseSearch {
 public:
  struct Range {
    std::size_t begin = 0;  // byte offsets into the searched text
    std::size_t end = 0;
    bool operator==(const Range&) const = default;
  };

  explicit PhraseSearch(std::string_view phrase);

  // Every match, the first from the start, each further one from the end of the previous.
  std::vector<Range> ranges(std::string_view text) const;

  // 70 characters either side of the match, line breaks made single spaces, "..." where cut.
  static std::string snippet(std::string_view text, Range match);

 private:
  std::string m_key;
  bool m_asciiKey = true;
};

}  // namespace vuro

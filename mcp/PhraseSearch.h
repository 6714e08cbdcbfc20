#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vuro {

// A phrase prepared once and found in many texts, ignoring case but not diacritics; composed
// and decomposed forms of a letter match. Matches start and end on character boundaries.
//
// Most texts hold no match, so a text is first scanned for the few byte sequences that any
// match must contain (the phrase's rarest letter in every form that can fold to it); only
// around those does the search fold and compare.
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
  // How many ranges(text) has, keeping only the first `keep` of them in `first`.
  std::size_t count(std::string_view text, std::size_t keep, std::vector<Range>& first) const;
  // Whether ranges(text) has any, often without folding the whole text.
  bool occurs(std::string_view text) const;
  // False only when a note file's bytes, as stored, cannot hold a match in any of its texts.
  bool mayOccurInFile(std::string_view bytes) const;

  // The same matches the slow, plain way: every text cut into characters and folded by ICU.
  static std::vector<Range> plainRanges(std::string_view phrase, std::string_view text);

  // 70 characters either side of the match, line breaks made single spaces, "..." where cut.
  static std::string snippet(std::string_view text, Range match);

  // The first byte, or the first two bytes, of a form of the letter looked for.
  struct Probe {
    unsigned char bytes[2] = {};
    unsigned char size = 0;
  };
  static constexpr std::size_t kMostProbes = 12;

 private:
  // One form of the rarest letter, as UTF-8.
  struct Form {
    unsigned char bytes[4] = {};
    unsigned char size = 0;
  };

  // sure, when given, is cleared where the answer true is only a maybe.
  bool mayOccur(std::string_view text, bool fileBytes, bool* sure = nullptr) const;
  bool occursAround(std::string_view text, std::size_t at, bool fileBytes, bool* sure) const;
  bool holdsEveryLetter(std::string_view window) const;
  bool occursIn(std::string_view window) const;
  std::vector<Range> exactRanges(std::string_view text) const;
  // The matches' count, the first `keep` of them appended to out.
  std::size_t exactMatches(std::string_view text, std::size_t keep, std::vector<Range>& out) const;

  std::string m_key;
  bool m_asciiKey = true;
  // Letters any match must contain one of; unfiltered when empty.
  std::vector<Form> m_forms;
  std::vector<Probe> m_probes;
  // For a phrase not all ASCII: for each of its other letters, its forms; a window without one
  // of them holds no match.
  std::vector<std::vector<Form>> m_letters;
  std::size_t m_reach = 0;             // bytes a match can span on either side of one of them
  std::size_t m_shortest = 0;          // fewer bytes than any match spans
  bool m_fileFilter = false;           // the stored file can be scanned as it is
};

}  // namespace vuro

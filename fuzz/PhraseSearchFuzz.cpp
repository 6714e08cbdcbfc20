// Search phrases from MCP clients, over any note text.
#include <algorithm>
#include <cctype>

#include "core/Json.h"
#include "core/Unicode.h"
#include "FuzzSupport.h"
#include "mcp/PhraseSearch.h"

using namespace vuro;

namespace {

using Ranges = std::vector<PhraseSearch::Range>;

bool simpleAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The plain way for ASCII without CR, where every byte is a character of its own.
Ranges naive(std::string_view phrase, std::string_view text) {
  Ranges out;
  const std::string p = lower(phrase), t = lower(text);
  if (p.empty()) return out;
  for (std::size_t at = t.find(p); at != std::string::npos; at = t.find(p, at + p.size()))
    out.push_back({at, at + p.size()});
  return out;
}

}  // namespace

// The first byte gives the phrase's length; the phrase follows, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text(data + 1, size - 1);
  const std::size_t cut = std::min<std::size_t>(data[0] % 64, rest.size());
  const std::string_view phrase = rest.substr(0, cut), text = rest.substr(cut);

  const PhraseSearch search(phrase);
  const Ranges found = search.ranges(text);
  VURO_FUZZ_CHECK(search.occurs(text) == !found.empty());
  // Counting keeps the first few of the same matches.
  Ranges first;
  const std::size_t keep = data[0] % 4;
  VURO_FUZZ_CHECK(search.count(text, keep, first) == found.size());
  VURO_FUZZ_CHECK(first == Ranges(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(keep, found.size()))));
  const auto bounds = unicode::graphemeBoundaries(text);
  const bool valid = unicode::isValidUtf8(text);
  std::size_t previous = 0;
  for (const auto& r : found) {
    VURO_FUZZ_CHECK(r.begin >= previous && r.begin < r.end && r.end <= text.size());
    if (valid) {
      VURO_FUZZ_CHECK(std::binary_search(bounds.begin(), bounds.end(), r.begin));
      VURO_FUZZ_CHECK(std::binary_search(bounds.begin(), bounds.end(), r.end));
    }
    previous = r.end;
    const std::string snippet = PhraseSearch::snippet(text, r);
    if (valid) VURO_FUZZ_CHECK(unicode::isValidUtf8(snippet));
  }

  // The quick filter never passes over a stored text that holds a match.
  if (valid && !found.empty()) {
    auto stored = json::write(Json(std::string(text)), {.pretty = true, .escapeSlash = true});
    if (stored) VURO_FUZZ_CHECK(search.mayOccurInFile(*stored));
  }

  // The plain search is the reference for ASCII without CR.
  if (simpleAscii(phrase) && simpleAscii(text)) VURO_FUZZ_CHECK(found == naive(phrase, text));
  // A line break and a three-byte character after the text send it the general way (a line
  // break always ends a character, so no earlier boundary moves); the matches stay the same.
  // (Unless the phrase is found in what was added.)
  if (valid && !text.ends_with('\r') && phrase.find('\n') == std::string_view::npos &&
      search.ranges("\n\xE2\x82\xAC").empty()) {
    const std::string longer = std::string(text) + "\n\xE2\x82\xAC";
    VURO_FUZZ_CHECK(search.ranges(longer) == found);
  }
  return 0;
}

#include "notes/WebLinks.h"

#include <algorithm>
#include <cctype>

namespace vuro::weblinks {
namespace {

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

bool ends(unsigned char c) {
  return c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '\'';
}

bool trailingPunctuation(char c) {
  switch (c) {
    case '.': case ',': case ';': case ':': case '!': case '?': case ')': case ']': case '}': return true;
    default: return false;
  }
}

}  // namespace

std::vector<std::string> find(std::string_view text) {
  std::vector<std::string> links;
  std::size_t i = 0;
  while (i < text.size()) {
    bool https = startsWithNoCase(text, i, "https://");
    bool http = !https && startsWithNoCase(text, i, "http://");
    // A scheme glued to a longer word ("xhttp://") is not a link of its own.
    bool atWord = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
    if (!(https || http) || !atWord) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !ends(static_cast<unsigned char>(text[end]))) ++end;
    std::string link(text.substr(i, end - i));
    while (!link.empty() && trailingPunctuation(link.back())) {
      // A closing bracket that the link itself opened belongs to it (Wikipedia-style paths).
      char last = link.back();
      char open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : 0;
      if (open && std::count(link.begin(), link.end(), open) >= std::count(link.begin(), link.end(), last)) break;
      link.pop_back();
    }
    std::size_t schemeLength = https ? 8 : 7;
    if (link.size() > schemeLength) links.push_back(link);
    i = end;
  }
  return links;
}

std::optional<Parts> split(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Parts parts;
  parts.scheme = std::string(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    authority = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
  } else if (auto port = authority.find(':'); port != std::string_view::npos) {
    authority = authority.substr(0, port);
  }
  parts.host = std::string(authority);
  if (authorityEnd != std::string_view::npos && rest[authorityEnd] == '/') {
    std::string_view path = rest.substr(authorityEnd);
    parts.path = std::string(path.substr(0, path.find_first_of("?#")));
  }
  return parts;
}

}  // namespace vuro::weblinks

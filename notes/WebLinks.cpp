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

// Drops sentence punctuation off the end. A closing bracket that the link itself opened
// belongs to it (Wikipedia-style paths); the brackets are counted once, so that a link of many
// closing brackets costs its length, not its length squared.
void trimTrailing(std::string& link) {
  static constexpr char kOpen[] = {'(', '[', '{'}, kClose[] = {')', ']', '}'};
  std::size_t opened[3] = {}, closed[3] = {};
  for (char c : link)
    for (int k = 0; k < 3; ++k) {
      opened[k] += c == kOpen[k];
      closed[k] += c == kClose[k];
    }
  while (!link.empty() && trailingPunctuation(link.back())) {
    const char last = link.back();
    const int k = last == ')' ? 0 : last == ']' ? 1 : last == '}' ? 2 : -1;
    if (k >= 0) {
      if (opened[k] >= closed[k]) break;
      --closed[k];
    }
    link.pop_back();
  }
}

bool hostCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }

// The length of a host name written without a scheme at `at` and followed by a path
// ("zoom.us/j/1"): letters, digits and hyphens in labels parted by dots, at least two labels,
// the last of letters only. 0 when none stands there; `scanned` is where the look ended.
std::size_t barehost(std::string_view text, std::size_t at, std::size_t& scanned) {
  std::size_t end = at;
  while (end < text.size() && hostCharacter(static_cast<unsigned char>(text[end]))) ++end;
  scanned = end;
  if (end == text.size() || text[end] != '/') return 0;
  std::string_view host = text.substr(at, end - at);
  if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.' ||
      host.find("..") != std::string_view::npos)
    return 0;
  const std::size_t dot = host.rfind('.');
  if (dot == std::string_view::npos || host.size() - dot - 1 < 2) return 0;
  for (char c : host.substr(dot + 1))
    if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
  return host.size();
}

}  // namespace

std::vector<std::string> find(std::string_view text) {
  std::vector<std::string> links;
  std::size_t i = 0;
  while (i < text.size()) {
    bool https = startsWithNoCase(text, i, "https://");
    bool http = !https && startsWithNoCase(text, i, "http://");
    // A scheme glued to a longer word ("xhttp://") is not a link of its own.
    const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
    bool atWord = !std::isalnum(before);
    if ((https || http) && atWord) {
      std::size_t end = i;
      while (end < text.size() && !ends(static_cast<unsigned char>(text[end]))) ++end;
      std::string link(text.substr(i, end - i));
      trimTrailing(link);
      std::size_t schemeLength = https ? 8 : 7;
      if (link.size() > schemeLength) links.push_back(link);
      i = end;
      continue;
    }
    // A host and path written without a scheme, as people paste meeting links, reads as https;
    // not inside another name, address or path.
    if (atWord && !hostCharacter(before) && before != '@' && before != '/' && before != ':' && before != '_') {
      std::size_t scanned = i;
      if (std::size_t host = barehost(text, i, scanned)) {
        std::size_t end = i + host;
        while (end < text.size() && !ends(static_cast<unsigned char>(text[end]))) ++end;
        std::string link = "https://" + std::string(text.substr(i, end - i));
        trimTrailing(link);
        if (link.size() > 8 + host + 1) links.push_back(link);
        i = end;
        continue;
      }
      // Inside the name just read only a scheme after a dot or hyphen can start a link.
      if (scanned > i) {
        std::size_t next = scanned;
        for (std::size_t j = i + 1; j < scanned; ++j)
          if (!std::isalnum(static_cast<unsigned char>(text[j - 1])) &&
              (startsWithNoCase(text, j, "https://") || startsWithNoCase(text, j, "http://"))) {
            next = j;
            break;
          }
        i = next;
        continue;
      }
    }
    ++i;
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

#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vuro::weblinks {

// The http and https links written in a text, in the order they appear, and host names with a
// path written without a scheme ("zoom.us/j/1"), which are given as https. A link runs to the
// next blank, quote or angle bracket; punctuation that ends a sentence is not part of it.
std::vector<std::string> find(std::string_view text);

// The pieces of a URL that the link tests look at, as written (no decoding).
struct Parts {
  std::string scheme;
  std::string host;  // without user information and port
  std::string path;  // up to the query or fragment
};
std::optional<Parts> split(std::string_view url);

}  // namespace vuro::weblinks

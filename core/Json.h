#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Result.h"

namespace vuro {

using Json = nlohmann::json;
// Keeps members in insertion order, for bodies whose order follows the record.
using OrderedJson = nlohmann::ordered_json;

namespace json {

// Deeper documents are refused by the reader and the writer alike.
inline constexpr int kMaxDepth = 512;

// Strict reading: one JSON text, valid UTF-8, nothing but blanks after it. Any failure
// (the library's exceptions included) comes back as a SystemError with a clear reason.
Result<Json> parse(std::string_view text);

struct WriteOptions {
  bool pretty = false;       // two-space indent, one member per line
  bool escapeSlash = false;  // "/" written as "\/"
};
// Writes objects with sorted keys (Json) or in insertion order (OrderedJson). Always escapes
// U+2028, U+2029 and U+0085 so that no reader splits a line there. Fails on a number that
// is not finite and on text that is not valid UTF-8.
Result<std::string> write(const Json& value, WriteOptions options = {});
Result<std::string> write(const OrderedJson& value, WriteOptions options = {});

// The members of records are read with core/JsonFields.h.
// A double that must fit a signed 64-bit integer (range-checked, truncated toward zero).
std::optional<std::int64_t> toInt64(double value);

}  // namespace json
}  // namespace vuro

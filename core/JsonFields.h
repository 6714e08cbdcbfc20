#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "core/Result.h"
#include "core/Uuid.h"

// The field reader of every record decoder (settings, history, notes, the account file, the
// service's answers): typed access to the members of one JSON object, each failure naming
// the key. A member that is null counts as missing.
namespace vuro::json {

// Required members ("The data is missing the key \"seconds\"", "The value of \"seconds\" is
// not a number").
Result<std::string> requireString(const Json& object, std::string_view key);
// A finite number.
Result<double> requireNumber(const Json& object, std::string_view key);
Result<bool> requireBool(const Json& object, std::string_view key);
// A whole number within the signed 64-bit range (2.0 counts, 2.5 does not).
Result<std::int64_t> requireInteger(const Json& object, std::string_view key);
// A text holding a UUID.
Result<Uuid> requireId(const Json& object, std::string_view key);
// A list whose every element T::fromJson decodes; the first element that does not fails it.
template <class T>
Result<std::vector<T>> requireList(const Json& object, std::string_view key);

// Optional members: missing keeps `field` as it is; present, the member must have the type
// ("the value of \"hotkey\" is not a text").
Result<void> readString(const Json& object, std::string_view key, std::string& field);
Result<void> readBool(const Json& object, std::string_view key, bool& field);
Result<void> readStrings(const Json& object, std::string_view key, std::vector<std::string>& field);

namespace detail {
// The member, or none when it is missing, null, or `object` is no object.
const Json* member(const Json& object, std::string_view key);
Failure missing(std::string_view key);
Failure wrongType(std::string_view key, const char* expected);
}  // namespace detail

template <class T>
Result<std::vector<T>> requireList(const Json& object, std::string_view key) {
  const Json* list = detail::member(object, key);
  if (!list) return detail::missing(key);
  if (!list->is_array()) return detail::wrongType(key, "a list");
  std::vector<T> out;
  out.reserve(list->size());
  for (const auto& element : *list) {
    auto item = T::fromJson(element);
    if (!item) return item.failure();
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace vuro::json

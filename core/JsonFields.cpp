#include "core/JsonFields.h"

#include <cmath>
#include <limits>

namespace vuro::json {
namespace detail {

Failure missing(std::string_view key) {
  return Failure::system("The data is missing the key \"" + std::string(key) + "\"");
}

Failure wrongType(std::string_view key, const char* expected) {
  return Failure::system("The value of \"" + std::string(key) + "\" is not " + expected);
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace detail

namespace {

// The settings' own wording for an optional member of the wrong type.
Failure notA(std::string_view key, const char* expected) {
  return Failure::system("the value of \"" + std::string(key) + "\" is not " + expected);
}

}  // namespace

using detail::member;
using detail::missing;
using detail::wrongType;

Result<std::string> requireString(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return missing(key);
  if (!v->is_string()) return wrongType(key, "a text");
  return v->get<std::string>();
}

Result<double> requireNumber(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return missing(key);
  if (!v->is_number()) return wrongType(key, "a number");
  double d = v->get<double>();
  if (!std::isfinite(d)) return wrongType(key, "a finite number");
  return d;
}

Result<bool> requireBool(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return missing(key);
  if (!v->is_boolean()) return wrongType(key, "true or false");
  return v->get<bool>();
}

Result<std::int64_t> requireInteger(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return missing(key);
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return wrongType(key, "an integer within range");
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_float()) {
    double d = v->get<double>();
    auto i = toInt64(d);
    if (i && static_cast<double>(*i) == d) return *i;
    return wrongType(key, "an integer within range");
  }
  return wrongType(key, "an integer");
}

Result<Uuid> requireId(const Json& object, std::string_view key) {
  auto text = requireString(object, key);
  if (!text) return text.failure();
  auto id = Uuid::parse(*text);
  if (!id) return wrongType(key, "an identifier");
  return *id;
}

Result<void> readString(const Json& object, std::string_view key, std::string& field) {
  const Json* v = member(object, key);
  if (!v) return {};
  if (!v->is_string()) return notA(key, "a text");
  field = v->get<std::string>();
  return {};
}

Result<void> readBool(const Json& object, std::string_view key, bool& field) {
  const Json* v = member(object, key);
  if (!v) return {};
  if (!v->is_boolean()) return notA(key, "true or false");
  field = v->get<bool>();
  return {};
}

Result<void> readStrings(const Json& object, std::string_view key, std::vector<std::string>& field) {
  const Json* v = member(object, key);
  if (!v) return {};
  if (!v->is_array()) return notA(key, "a list");
  std::vector<std::string> list;
  for (const auto& element : *v) {
    if (!element.is_string()) return Failure::system("an entry of \"" + std::string(key) + "\" is not a text");
    list.push_back(element.get<std::string>());
  }
  field = std::move(list);
  return {};
}

}  // namespace vuro::json

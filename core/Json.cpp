#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/Unicode.h"

namespace vuro::json {
namespace {

// Deeper documents are refused both ways: copying, mapping or writing one recurses, and a
// service answer or a file of a few hundred kilobytes could otherwise exhaust the stack.

bool nestedTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

struct Writer {
  WriteOptions options;
  std::string out;
  std::string error;

  void newline(int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool string(const std::string& s) {
    if (!unicode::isValidUtf8(s)) {
      error = "a text is not valid UTF-8";
      return false;
    }
    out.push_back('"');
    for (std::size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '/':
          out += options.escapeSlash ? "\\/" : "/";
          continue;
        default: break;
      }
      if (c < 0x20 || c == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
        out += "\\u0085";  // NEL: some readers take it for a line break
        ++i;
      } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    out.push_back('"');
    return true;
  }

  bool number(double d) {
    if (!std::isfinite(d)) {
      error = "a number is not finite";
      return false;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) {
      error = "a number cannot be written";
      return false;
    }
    out.append(buf, end);
    return true;
  }

  // depth counts the containers around v; like the reader, up to kMaxDepth containers nest.
  template <class J>
  bool value(const J& v, int depth) {
    if ((v.is_array() || v.is_object()) && depth >= kMaxDepth) {
      error = "the data is nested too deeply";
      return false;
    }
    switch (v.type()) {
      case nlohmann::detail::value_t::null: out += "null"; return true;
      case nlohmann::detail::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; return true;
      case nlohmann::detail::value_t::number_integer: out += std::to_string(v.template get<std::int64_t>()); return true;
      case nlohmann::detail::value_t::number_unsigned: out += std::to_string(v.template get<std::uint64_t>()); return true;
      case nlohmann::detail::value_t::number_float: return number(v.template get<double>());
      case nlohmann::detail::value_t::string: return string(v.template get_ref<const std::string&>());
      case nlohmann::detail::value_t::array: {
        if (v.empty()) {
          out += "[]";
          return true;
        }
        out.push_back('[');
        bool first = true;
        for (const auto& element : v) {
          if (!first) out.push_back(',');
          first = false;
          if (options.pretty) newline(depth + 1);
          if (!value(element, depth + 1)) return false;
        }
        if (options.pretty) newline(depth);
        out.push_back(']');
        return true;
      }
      case nlohmann::detail::value_t::object: {
        if (v.empty()) {
          out += "{}";
          return true;
        }
        out.push_back('{');
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!first) out.push_back(',');
          first = false;
          if (options.pretty) newline(depth + 1);
          if (!string(it.key())) return false;
          out += options.pretty ? ": " : ":";
          if (!value(it.value(), depth + 1)) return false;
        }
        if (options.pretty) newline(depth);
        out.push_back('}');
        return true;
      }
      default:
        error = "a value of this kind cannot be written";
        return false;
    }
  }
};

template <class J>
Result<std::string> writeAny(const J& value, WriteOptions options) {
  Writer w{options, {}, {}};
  if (!w.value(value, 0)) return Failure::system("The data cannot be written as JSON: " + w.error);
  return std::move(w.out);
}

}  // namespace

Result<Json> parse(std::string_view text) {
  // The library stops reading at a NUL byte and would accept whatever follows it; JSON text
  // never holds one raw.
  if (text.find('\0') != std::string_view::npos) return Failure::system("The data is not valid JSON: it holds a NUL byte");
  if (nestedTooDeeply(text)) return Failure::system("The data is not valid JSON: it is nested too deeply");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Failure::system(std::string("The data is not valid JSON: ") + e.what());
  }
}

Result<std::string> write(const Json& value, WriteOptions options) { return writeAny(value, options); }
Result<std::string> write(const OrderedJson& value, WriteOptions options) { return writeAny(value, options); }

std::optional<std::int64_t> toInt64(double value) {
  // 2^63 is exactly representable; everything below it fits once truncated.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(value) || value >= limit || value < -limit) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace vuro::json

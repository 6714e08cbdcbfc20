// JSON text from anywhere outside: files, service answers, MCP lines.
#include <cmath>

#include "core/Json.h"
#include "core/Unicode.h"
#include "FuzzSupport.h"

using namespace vuro;

namespace {

bool holdsRawLineBreak(std::string_view s) {
  return s.find("\xC2\x85") != std::string_view::npos || s.find("\xE2\x80\xA8") != std::string_view::npos ||
         s.find("\xE2\x80\xA9") != std::string_view::npos;
}

void roundTrip(const Json& value, json::WriteOptions options) {
  auto written = json::write(value, options);
  VURO_FUZZ_CHECK(written.ok());
  VURO_FUZZ_CHECK(unicode::isValidUtf8(*written));
  VURO_FUZZ_CHECK(!holdsRawLineBreak(*written));
  if (!options.pretty) VURO_FUZZ_CHECK(written->find('\n') == std::string::npos);
  if (options.escapeSlash)
    for (std::size_t at = written->find('/'); at != std::string::npos; at = written->find('/', at + 1))
      VURO_FUZZ_CHECK(at > 0 && (*written)[at - 1] == '\\');
  auto back = json::parse(*written);
  VURO_FUZZ_CHECK(back.ok());
  VURO_FUZZ_CHECK(*back == value);
  // Insertion order kept: an ordered copy of a sorted object writes the same text.
  auto ordered = json::write(OrderedJson(value), options);
  VURO_FUZZ_CHECK(ordered.ok() && *ordered == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  auto parsed = json::parse(text);
  if (!parsed) return 0;
  VURO_FUZZ_CHECK(unicode::isValidUtf8(text));
  VURO_FUZZ_CHECK(text.find('\0') == std::string_view::npos);
  const Json& value = *parsed;
  VURO_FUZZ_CHECK(fuzz::depth(value) <= json::kMaxDepth + 1);
  // Whatever the reader takes, the writer writes.
  roundTrip(value, {});
  roundTrip(value, {.pretty = true});
  roundTrip(value, {.pretty = true, .escapeSlash = true});
  // Numbers convert to whole ones within range, truncated toward zero.
  if (value.is_object() || value.is_array())
    for (const auto& element : value)
      if (element.is_number_float())
        if (auto whole = json::toInt64(element.get<double>()))
          VURO_FUZZ_CHECK(static_cast<double>(*whole) == std::trunc(element.get<double>()));
  return 0;
}

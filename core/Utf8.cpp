#include "core/Utf8.h"

#include <unicode/utf8.h>

namespace vuro::utf8 {

char32_t next(std::string_view text, std::size_t& i) {
  UChar32 c;
  int32_t index = static_cast<int32_t>(i);
  U8_NEXT(text.data(), index, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(index);
  return c < 0 ? kInvalid : static_cast<char32_t>(c);
}

}  // namespace vuro::utf8

#pragma once
#include <cstddef>
#include <string_view>

namespace vuro::utf8 {

// What next() gives for an ill-formed sequence (never a code point).
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point that starts at byte `i` and moves `i` past it. An ill-formed
// sequence (a stray or missing continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF) gives kInvalid and moves past its longest ill-formed start, as the Unicode
// standard's replacement practice has it. `i` must be inside `text`.
char32_t next(std::string_view text, std::size_t& i);

}  // namespace vuro::utf8

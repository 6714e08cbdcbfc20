#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vuro {

// A 128-bit identifier; its text is the upper-case 8-4-4-4-12 form.
class Uuid {
 public:
  Uuid() = default;  // all zero
  static Uuid random();
  // Exactly 36 characters, hexadecimal digits of either case grouped 8-4-4-4-12; nothing else.
  static std::optional<Uuid> parse(std::string_view text);
  std::string text() const;
  const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }
  auto operator<=>(const Uuid&) const = default;

 private:
  std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace vuro

template <>
struct std::hash<vuro::Uuid> {
  std::size_t operator()(const vuro::Uuid& u) const noexcept {
    std::size_t h = 0;
    for (auto b : u.bytes()) h = h * 131 + b;
    return h;
  }
};

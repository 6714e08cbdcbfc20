#include "core/Uuid.h"

#include <random>

namespace vuro {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Uuid Uuid::random() {
  thread_local std::random_device device;
  thread_local std::mt19937_64 engine(
      (static_cast<std::uint64_t>(device()) << 32) ^ device());
  Uuid u;
  for (std::size_t i = 0; i < 16; i += 8) {
    std::uint64_t r = engine();
    for (std::size_t j = 0; j < 8; ++j) u.m_bytes[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
  }
  u.m_bytes[6] = static_cast<std::uint8_t>((u.m_bytes[6] & 0x0F) | 0x40);  // version 4
  u.m_bytes[8] = static_cast<std::uint8_t>((u.m_bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return u;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Uuid u;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < 36;) {
    if (isDashPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = hexValue(text[i]);
    int lo = hexValue(text[i + 1]);
    if (hi < 0 || lo < 0 || isDashPosition(i + 1)) return std::nullopt;
    u.m_bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return u;
}

std::string Uuid::text() const {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[m_bytes[i] >> 4]);
    out.push_back(digits[m_bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace vuro

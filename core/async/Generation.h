#pragma once
#include <atomic>
#include <cstdint>

namespace vuro {

// Answers "is the session this work started for still the current one?" after an await:
// take a token when starting, advance() when a new session starts or the old one is dropped.
// Thread-safe, so a worker job may check it too.
class Generation {
 public:
  using Token = std::uint64_t;

  Token current() const noexcept { return m_value.load(std::memory_order_acquire); }
  // Makes every earlier token stale and returns the new current one.
  Token advance() noexcept { return m_value.fetch_add(1, std::memory_order_acq_rel) + 1; }
  bool isCurrent(Token token) const noexcept { return token == current(); }

 private:
  std::atomic<Token> m_value{0};
};

}  // namespace vuro

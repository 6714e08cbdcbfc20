#pragma once
#include <memory>

namespace vuro {

// Lets a callback that may outlive its owner ask whether the owner is still there.
// The owner holds the flag; callbacks capture a token. Revoking (or destroying the flag)
// turns every token taken so far to "gone" for good. Check a token on the owner's thread:
// a token only answers the question, it keeps nothing alive.
class AliveFlag {
 public:
  class Token {
   public:
    Token() = default;
    bool alive() const noexcept { return !m_state.expired(); }
    explicit operator bool() const noexcept { return alive(); }

   private:
    friend class AliveFlag;
    explicit Token(std::weak_ptr<const void> state) : m_state(std::move(state)) {}
    std::weak_ptr<const void> m_state;
  };

  AliveFlag() = default;
  AliveFlag(const AliveFlag&) = delete;
  AliveFlag& operator=(const AliveFlag&) = delete;
  ~AliveFlag() = default;

  Token token() const { return Token{m_state}; }
  // Callbacks still pending or yet to come from earlier tokens no longer count.
  void revoke() noexcept { m_state.reset(); }

 private:
  std::shared_ptr<const void> m_state = std::make_shared<const char>('\0');
};

}  // namespace vuro

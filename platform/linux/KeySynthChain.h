#pragma once
#include <memory>
#include <vector>

#include "platform/KeySynth.h"

namespace vuro {

// The first of several ways to press keys that works, asked in order at every paste: the
// session may gain one (a group, a portal's leave) while the program runs.
class KeySynthChain final : public KeySynth {
 public:
  explicit KeySynthChain(std::vector<std::unique_ptr<KeySynth>> ways) : m_ways(std::move(ways)) {}

  // Fails with every way's reason when none could press the keys.
  Result<void> pressPaste() override {
    std::string reasons;
    for (auto& way : m_ways) {
      auto pressed = way->pressPaste();
      if (pressed) return pressed;
      reasons += (reasons.empty() ? "" : "; ") + pressed.failure().description();
    }
    return Failure::system(reasons.empty() ? "no way to press keys" : reasons);
  }

 private:
  std::vector<std::unique_ptr<KeySynth>> m_ways;
};

}  // namespace vuro

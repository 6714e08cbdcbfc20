#pragma once
#include <functional>
#include <optional>

#include "platform/KeySynth.h"

namespace vuro {

// Counts the pastes pressed; a hook plays the focused application reading the clipboard.
class FakeKeySynth final : public KeySynth {
 public:
  // Every press fails with this while it is set.
  std::optional<Failure> failure;
  std::function<void()> onPaste;

  Result<void> pressPaste() override {
    if (failure) return *failure;
    ++pastes;
    if (onPaste) onPaste();
    return {};
  }

  int pastes = 0;
};

}  // namespace vuro

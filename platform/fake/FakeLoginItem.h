#pragma once
#include <optional>
#include <string>

#include "platform/LoginItem.h"

namespace vuro {

// Remembers the state in memory; a test scripts the next change to fail, or the system to
// leave the entry off after a successful change (an entry that needs approval).
class FakeLoginItem final : public LoginItem {
 public:
  bool enabled() override { return on; }
  Result<void> enable() override { return change(true); }
  Result<void> disable() override { return change(false); }

  bool on = false;
  std::optional<std::string> failNext;
  bool staysOff = false;
  int changes = 0;

 private:
  Result<void> change(bool value) {
    ++changes;
    if (failNext) {
      auto message = std::move(*failNext);
      failNext.reset();
      return Failure::system(std::move(message));
    }
    on = value && !staysOff;
    return {};
  }
};

}  // namespace vuro

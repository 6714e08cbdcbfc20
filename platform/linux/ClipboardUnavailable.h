#pragma once
#include "platform/Clipboard.h"

namespace vuro {

// The clipboard where there is none to reach (the command line, before the desktop
// application's Qt is up): empty, and every write refused.
class ClipboardUnavailable final : public Clipboard {
 public:
  ClipboardContent read() override { return {}; }
  Result<void> write(ClipboardContent) override {
    return Failure::system("the clipboard is not reachable without the desktop application");
  }
  void clear() override {}
  std::uint64_t changeCount() const override { return 0; }
  bool reachable() override { return false; }
};

}  // namespace vuro

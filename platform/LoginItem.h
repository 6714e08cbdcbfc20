#pragma once
#include "core/Result.h"

namespace vuro {

// Whether the program starts when the user logs in. Each change either succeeds or fails
// with a text the user is shown; enabled() reads the system's state afresh every time.
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual bool enabled() = 0;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
};

}  // namespace vuro

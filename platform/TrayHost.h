#pragma once
#include "core/Published.h"

namespace vuro {

// Whether the desktop has a host that shows status items (a tray): the status item and its
// menu are reachable only while it does. `present` follows the host as it comes and goes
// (a user turns a tray extension on or off), changing on the main thread.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  Published<bool> present{false};
};

}  // namespace vuro

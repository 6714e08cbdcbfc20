#pragma once
#include <functional>

#include "core/HotkeyKey.h"
#include "core/Result.h"

namespace vuro {

// One key going down or up anywhere on the desktop, whichever window has the focus.
// Codes are the keyboard's XKB keycodes (evdev code + 8), the same on every layout.
struct KeyEvent {
  static constexpr int kRightAlt = 108;
  static constexpr int kRightSuper = 134;
  // KEY_FN + 8: beyond X's 255, so only a backend reading the kernel's devices reports it.
  static constexpr int kFn = 0x1d0 + 8;

  int code = 0;
  bool down = false;
  bool modifier = false;  // the key is one of the keyboard's modifiers (Shift, Ctrl, Alt...)

  bool operator==(const KeyEvent&) const = default;
};

// The system-wide keyboard. A backend with a thread of its own posts every event to the
// executor it was made with, in the order the keys moved; a release the backend missed (a
// grab, a switch to another virtual terminal) is reported once it notices the key is up.
class KeyMonitor {
 public:
  virtual ~KeyMonitor() = default;
  // Replaces any earlier watch. Fails when the keyboard cannot be watched (no display, no
  // XInput2); then no event ever comes.
  virtual Result<void> start(std::function<void(KeyEvent)> onEvent) = 0;
  // No event is delivered after it returns, also none posted before.
  virtual void stop() = 0;
  // Whether this desktop ever reports `key` going down and up: only a key that can fire is
  // offered. The right-hand modifiers reach every backend; fn is mostly the keyboard's own
  // and never leaves it. A backend that sees it (a keyboard reporting it) answers yes.
  virtual bool canSee(HotkeyKey key) const { return key != HotkeyKey::fn; }
};

}  // namespace vuro

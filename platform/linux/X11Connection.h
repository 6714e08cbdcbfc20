#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/Result.h"

typedef struct _XDisplay Display;

namespace vuro {

// One Xlib connection of our own. A connection that breaks (the server gone) is marked dead
// instead of ending the process, as Xlib would by default; a dead one is never used again.
class X11Connection {
 public:
  // The display by name; empty: $DISPLAY.
  static Result<std::unique_ptr<X11Connection>> open(const std::string& name);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return m_display; }
  bool dead() const { return m_dead; }

  bool hasXTest() const;
  // The process of the window the window manager calls active (_NET_ACTIVE_WINDOW and its
  // _NET_WM_PID); absent without a window manager or when the window does not say.
  std::optional<unsigned> activeWindowPid() const;
  // XInput 2.2 or later; its event opcode in `opcode`.
  bool hasXInput2(int* opcode = nullptr) const;

 private:
  explicit X11Connection(Display* display);
  static void onBroken(Display* display, void* self);

  Display* m_display;
  bool m_dead = false;
};

}  // namespace vuro

#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/kit/WindowContext.h"

namespace vuro {

// A view model's hold on the window QML hands it: the pointer and one watch on the window's
// end, so a window that goes first never leaves the model subscribed to what it held, and a
// window replaced earlier cannot reach the model when it goes later.
class WindowBinding {
 public:
  struct Hooks {
    // Drops what the model took from its window (subscriptions, timers): before another
    // window is bound, and when the bound one is destroyed.
    std::function<void()> release = nullptr;
    // Takes what the model follows from a newly bound window.
    std::function<void(WindowContext&)> bind = nullptr;
    // Shows the state now, with a window or without one: after every change.
    std::function<void()> refresh = nullptr;
    // The owner's change signal, after every change.
    std::function<void()> changed = nullptr;
  };

  // `owner` is the model; the watch ends with it.
  WindowBinding(QObject& owner, Hooks hooks);
  ~WindowBinding();
  WindowBinding(const WindowBinding&) = delete;
  WindowBinding& operator=(const WindowBinding&) = delete;

  // Binds `window` (none: null). Nothing happens when it is the one bound already.
  void set(WindowContext* window);

  WindowContext* get() const { return m_window; }
  operator WindowContext*() const { return m_window; }
  WindowContext* operator->() const { return m_window; }

 private:
  void run(const std::function<void()>& hook) const;

  QObject& m_owner;
  Hooks m_hooks;
  QPointer<WindowContext> m_window;
  QMetaObject::Connection m_watch;
};

}  // namespace vuro

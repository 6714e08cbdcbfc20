#include "ui/kit/WindowBinding.h"

#include <utility>

namespace vuro {

WindowBinding::WindowBinding(QObject& owner, Hooks hooks) : m_owner(owner), m_hooks(std::move(hooks)) {}

// The owner's connections end with the owner; this one may outlive neither.
WindowBinding::~WindowBinding() { QObject::disconnect(m_watch); }

void WindowBinding::run(const std::function<void()>& hook) const {
  if (hook) hook();
}

void WindowBinding::set(WindowContext* window) {
  if (m_window == window) return;
  QObject::disconnect(m_watch);
  run(m_hooks.release);
  m_window = window;
  if (window) {
    // By the time destroyed() is sent the window is only a QObject and the pointer is
    // already null: the hooks see no window.
    m_watch = QObject::connect(window, &QObject::destroyed, &m_owner, [this] {
      m_window = nullptr;
      run(m_hooks.release);
      run(m_hooks.refresh);
      run(m_hooks.changed);
    });
    if (m_hooks.bind) m_hooks.bind(*window);
  }
  run(m_hooks.refresh);
  run(m_hooks.changed);
}

}  // namespace vuro

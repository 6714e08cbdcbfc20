#pragma once
#include <functional>
#include <utility>

#include "core/Signal.h"

namespace vuro {

// A value others observe: set() tells the subscribers only when the value really changed.
// Slots get a reference to the stored value, so a slot that sets a newer value during an
// emission never leaves a later slot with a stale one.
template <class T>
class Published {
 public:
  using Slot = std::function<void(const T&)>;

  Published() = default;
  explicit Published(T initial) : m_value(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const noexcept { return m_value; }
  void set(T value) {
    if (m_value == value) return;
    m_value = std::move(value);
    changed.emit(m_value);
  }

  // Calls `slot` now with the current value, then on every change.
  Subscription subscribe(Slot slot) {
    Subscription subscription = changed.connect(slot);
    slot(m_value);
    return subscription;
  }
  // Calls `slot` on every change from now on.
  Subscription subscribeChanges(Slot slot) { return changed.connect(std::move(slot)); }

  Signal<const T&> changed;

 private:
  T m_value{};
};

}  // namespace vuro

#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vuro {

namespace detail {
struct SignalSlotBase {
  virtual ~SignalSlotBase() = default;
  bool connected = true;
};
struct SignalStateBase {
  virtual ~SignalStateBase() = default;
  virtual void slotDisconnected() = 0;
};
}  // namespace detail

// Keeps one slot connected while it lives; destroying it or reset() disconnects, after which
// the slot is never called again. Move-only; outliving the signal is fine.
class [[nodiscard]] Subscription {
 public:
  Subscription() noexcept = default;
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      m_state = std::move(other.m_state);
      m_slot = std::move(other.m_slot);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() noexcept {
    auto slot = m_slot.lock();
    auto state = m_state.lock();
    m_slot.reset();
    m_state.reset();
    if (!slot || !slot->connected) return;
    slot->connected = false;
    if (state) state->slotDisconnected();
  }
  bool connected() const noexcept {
    auto slot = m_slot.lock();
    return slot && slot->connected;
  }

 private:
  template <class...>
  friend class Signal;
  Subscription(std::weak_ptr<detail::SignalStateBase> state, std::weak_ptr<detail::SignalSlotBase> slot) noexcept
      : m_state(std::move(state)), m_slot(std::move(slot)) {}

  std::weak_ptr<detail::SignalStateBase> m_state;
  std::weak_ptr<detail::SignalSlotBase> m_slot;
};

// A list of slots called in connection order; single-threaded (the owner's thread).
// Reentrancy: a slot connected during an emission first fires on the next emission; a slot
// disconnected during one is not called after its reset() returns and is swept when the
// outermost emission ends; an emission keeps the slot list alive, so a slot may destroy the
// signal's owner (the slots after it are then skipped).
template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;

  Signal() : m_state(std::make_shared<State>()) {}
  ~Signal() { m_state->close(); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  Subscription connect(Slot slot) {
    auto entry = std::make_shared<Entry>();
    entry->fn = std::move(slot);
    m_state->slots.push_back(entry);
    return Subscription(m_state, entry);
  }

  void emit(const Args&... args) {
    std::shared_ptr<State> state = m_state;
    ++state->emitting;
    struct Depth {
      State& s;
      ~Depth() {
        if (--s.emitting == 0 && s.dirty) s.sweep();
      }
    } depth{*state};
    // Slots connected from here on sit past `count`; the list is not compacted until the end.
    const std::size_t count = state->slots.size();
    for (std::size_t i = 0; i < count && !state->closed; ++i) {
      Entry* entry = state->slots[i].get();
      if (entry->connected) entry->fn(args...);
    }
  }
  void operator()(const Args&... args) { emit(args...); }

  // Slots currently connected.
  std::size_t slotCount() const {
    std::size_t n = 0;
    for (const auto& e : m_state->slots) n += e->connected ? 1 : 0;
    return n;
  }

 private:
  struct Entry final : detail::SignalSlotBase {
    Slot fn;
  };
  struct State final : detail::SignalStateBase {
    void slotDisconnected() override {
      if (emitting > 0) {
        dirty = true;
      } else {
        sweep();
      }
    }
    void sweep() {
      dirty = false;
      std::vector<std::shared_ptr<Entry>> kept;
      std::vector<std::shared_ptr<Entry>> dropped;  // freed last: a slot's captures may reenter
      for (auto& e : slots) (e->connected ? kept : dropped).push_back(std::move(e));
      slots = std::move(kept);
    }
    void close() {
      closed = true;
      for (auto& e : slots) e->connected = false;
      if (emitting > 0) {
        dirty = true;
      } else {
        sweep();
      }
    }

    std::vector<std::shared_ptr<Entry>> slots;
    int emitting = 0;
    bool dirty = false;
    bool closed = false;
  };

  std::shared_ptr<State> m_state;
};

}  // namespace vuro

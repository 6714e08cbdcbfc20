#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/async/Executor.h"
#include "platform/KeyMonitor.h"

namespace vuro {

// A scripted keyboard for tests: events are posted to the executor like the real backend's,
// and none that was posted before a stop() arrives after it.
class FakeKeyMonitor final : public KeyMonitor {
 public:
  explicit FakeKeyMonitor(Executor& executor) : m_executor(executor) {}

  // The next start fails with this.
  std::optional<Failure> startFailure;
  // Keys this keyboard never reports; every key is seen unless a test says otherwise.
  std::set<HotkeyKey> unseen;

  Result<void> start(std::function<void(KeyEvent)> onEvent) override;
  void stop() override;
  bool canSee(HotkeyKey key) const override { return !unseen.contains(key); }

  // Posts one event; modifiers by their usual codes (Shift, Ctrl, Alt, Super, both sides).
  void down(int code);
  void up(int code);
  void tap(int code);

  bool watching() const { return static_cast<bool>(m_onEvent); }
  int starts() const { return m_starts; }

  static bool isModifier(int code);

 private:
  void post(KeyEvent event);

  Executor& m_executor;
  std::function<void(KeyEvent)> m_onEvent;
  std::shared_ptr<int> m_generation = std::make_shared<int>(0);
  int m_starts = 0;
};

}  // namespace vuro

#include "platform/fake/FakeKeyMonitor.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vuro {

bool FakeKeyMonitor::isModifier(int code) {
  // Shift, Ctrl, Alt and Super on both sides, as a pc105 keyboard has them.
  constexpr std::array<int, 8> modifiers{50, 62, 37, 105, 64, 108, 133, 134};
  return std::find(modifiers.begin(), modifiers.end(), code) != modifiers.end();
}

Result<void> FakeKeyMonitor::start(std::function<void(KeyEvent)> onEvent) {
  stop();
  ++m_starts;
  if (startFailure) {
    Failure failure = *startFailure;
    startFailure.reset();
    return failure;
  }
  m_onEvent = std::move(onEvent);
  return {};
}

void FakeKeyMonitor::stop() {
  m_onEvent = nullptr;
  ++*m_generation;
}

void FakeKeyMonitor::down(int code) { post({code, true, isModifier(code)}); }
void FakeKeyMonitor::up(int code) { post({code, false, isModifier(code)}); }
void FakeKeyMonitor::tap(int code) {
  down(code);
  up(code);
}

void FakeKeyMonitor::post(KeyEvent event) {
  m_executor.post([this, generation = m_generation, sent = *m_generation, event] {
    if (*generation != sent || !m_onEvent) return;
    m_onEvent(event);
  });
}

}  // namespace vuro

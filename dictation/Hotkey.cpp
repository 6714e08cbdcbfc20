#include "dictation/Hotkey.h"

#include <utility>

namespace vuro {

Hotkey::Hotkey(Executor& executor, KeyMonitor& monitor, std::function<std::vector<HotkeyKey>()> keysOf)
    : keys(std::move(keysOf)), m_executor(executor), m_monitor(monitor) {}

Hotkey::~Hotkey() {
  m_alive.revoke();
  m_monitor.stop();
}

std::optional<int> Hotkey::keyCode(HotkeyKey key) {
  switch (key) {
    case HotkeyKey::rightOption: return KeyEvent::kRightAlt;
    case HotkeyKey::rightCommand: return KeyEvent::kRightSuper;
    case HotkeyKey::fn: return KeyEvent::kFn;
  }
  return std::nullopt;
}

Result<void> Hotkey::start() {
  stop();
  return m_monitor.start([this](KeyEvent event) { handle(event); });
}

void Hotkey::stop() {
  m_monitor.stop();
  if (!m_held) return;
  m_held.reset();
  m_executor.post([alive = m_alive.token(), this] {
    if (alive) onOtherKey();
  });
}

void Hotkey::handle(const KeyEvent& event) {
  if (m_held) {
    HotkeyKey held = *m_held;
    if (event.code == keyCode(held)) {
      if (event.down) return;  // a repeat of the state it is in
      m_held.reset();
      onRelease(held);
      return;
    }
    // Any key going down counts; of keys coming up only modifiers do, as with a letter
    // typed the key's own release says nothing new.
    if (event.down || event.modifier) onOtherKey();
    return;
  }
  if (!event.down) return;
  for (HotkeyKey key : keys ? keys() : std::vector<HotkeyKey>{}) {
    if (keyCode(key) != event.code) continue;
    m_held = key;
    onPress(key);
    return;
  }
}

}  // namespace vuro

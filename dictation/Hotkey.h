#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/HotkeyKey.h"
#include "core/Result.h"
#include "core/async/AliveFlag.h"
#include "core/async/Executor.h"
#include "platform/KeyMonitor.h"

namespace vuro {

// Turns the desktop's key stream into the three events of the dictation keys: a watched key
// went down alone (press), the held key came up (release), something else was typed or
// another modifier moved while it was held (other key). Main thread; it times nothing.
class Hotkey {
 public:
  // `keys` is asked afresh at every key that goes down while none is held, so a change of
  // the settings applies at the next press.
  Hotkey(Executor& executor, KeyMonitor& monitor, std::function<std::vector<HotkeyKey>()> keys);
  ~Hotkey();
  Hotkey(const Hotkey&) = delete;
  Hotkey& operator=(const Hotkey&) = delete;

  std::function<void(HotkeyKey)> onPress = [](HotkeyKey) {};
  std::function<void(HotkeyKey)> onRelease = [](HotkeyKey) {};
  std::function<void()> onOtherKey = [] {};
  std::function<std::vector<HotkeyKey>()> keys;

  // Stops, then watches the keyboard anew. A failure (no display, no XInput2) leaves the
  // monitor without keys; the caller may log it.
  Result<void> start();
  // Stops watching. A key held now is ended as an other key (posted), so a session it
  // started cannot outlive the watch and leave the microphone on.
  void stop();
  std::optional<HotkeyKey> held() const { return m_held; }

  // The keyboard code of a key; none for fn, which the keyboard handles itself and never
  // shows to the desktop: a key that never comes.
  static std::optional<int> keyCode(HotkeyKey key);

 private:
  void handle(const KeyEvent& event);

  Executor& m_executor;
  KeyMonitor& m_monitor;
  std::optional<HotkeyKey> m_held;
  AliveFlag m_alive;
};

}  // namespace vuro

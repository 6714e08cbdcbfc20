#pragma once
#include "core/Signal.h"
#include "core/async/AliveFlag.h"
#include "core/async/Executor.h"
#include "dictation/Hotkey.h"
#include "platform/Accessibility.h"

namespace vuro {

// Watches the keys anew each time the accessibility trust comes: a watch started without it
// may see no keys. The first reading comes just after launch, so a key may be held then:
// starting over would end the session it began, so that key is let be and the watch starts
// over once it is released. While there is no trust it is also asked for every second, for
// what the desktop does not announce (input devices that become readable). Main thread.
class TrustedKeys {
 public:
  TrustedKeys(Executor& executor, Accessibility& accessibility, Hotkey& hotkey);
  ~TrustedKeys();
  TrustedKeys(const TrustedKeys&) = delete;
  TrustedKeys& operator=(const TrustedKeys&) = delete;

  // The hotkey's release: its owner passes it on after its own handling.
  void released();

 private:
  void restart();
  void follow(bool trusted);
  void poll();
  static constexpr Duration kPollInterval = std::chrono::seconds(1);

  Executor& m_executor;
  Accessibility& m_accessibility;
  Hotkey& m_hotkey;
  bool m_trusted = false;
  bool m_waiting = false;  // the trust came while a key was held
  Subscription m_trust;
  TimerHandle m_poll;
  AliveFlag m_alive;
};

}  // namespace vuro

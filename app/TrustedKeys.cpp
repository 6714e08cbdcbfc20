#include "app/TrustedKeys.h"

#include "core/Log.h"

namespace vuro {

TrustedKeys::TrustedKeys(Executor& executor, Accessibility& accessibility, Hotkey& hotkey)
    : m_executor(executor), m_accessibility(accessibility), m_hotkey(hotkey) {
  m_trust = accessibility.trustChanged.connect([this](bool trusted) { follow(trusted); });
  // Asks for a first reading in case no one else has: it comes through the change.
  m_trusted = accessibility.trusted();
  if (!m_trusted) poll();
}

void TrustedKeys::follow(bool trusted) {
  // The announcement and the poll may both bring the same news.
  if (trusted == m_trusted) return;
  m_trusted = trusted;
  m_waiting = false;
  if (!trusted) return poll();
  m_poll = {};
  if (m_hotkey.held()) {
    m_waiting = true;
    return;
  }
  restart();
}

void TrustedKeys::poll() {
  m_poll = m_executor.postAfter(kPollInterval, [this, alive = m_alive.token()] {
    if (!alive || m_trusted) return;
    if (m_accessibility.trusted()) return follow(true);
    poll();
  });
}

TrustedKeys::~TrustedKeys() { m_alive.revoke(); }

void TrustedKeys::released() {
  if (!m_waiting) return;
  // Posted: the release comes from inside the key monitor's own callback, which a start stops.
  // A key pressed again before it runs keeps the wait; a trust lost meanwhile ends it.
  m_executor.post([this, alive = m_alive.token()] {
    if (!alive || !m_waiting || m_hotkey.held()) return;
    m_waiting = false;
    restart();
  });
}

void TrustedKeys::restart() {
  if (auto started = m_hotkey.start(); !started.ok()) Log::write("keys not watched " + started.failure().description());
}

}  // namespace vuro

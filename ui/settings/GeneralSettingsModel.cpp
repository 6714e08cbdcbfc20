#include "ui/settings/GeneralSettingsModel.h"

#include "platform/Platform.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

GeneralSettingsModel::GeneralSettingsModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.refresh = [this] { readStatus(); }, .changed = [this] { Q_EMIT windowChanged(); }}) {}

void GeneralSettingsModel::setWindow(WindowContext* window) { m_window.set(window); }

void GeneralSettingsModel::setOpenAtLogin(bool enabled) {
  if (!m_window) return;
  LoginItem& item = *m_window->platform().loginItem;
  auto changed = enabled ? item.enable() : item.disable();
  QString error = changed ? QString() : QString::fromStdString(changed.failure().description());
  if (error != m_loginError) {
    m_loginError = error;
    Q_EMIT loginErrorChanged();
  }
  readStatus();
  // The switch flipped itself; it shows the system's state again even when that is unchanged.
  Q_EMIT openAtLoginChanged();
}

void GeneralSettingsModel::readStatus() {
  bool on = m_window && m_window->platform().loginItem->enabled();
  if (on == m_openAtLogin) return;
  m_openAtLogin = on;
  Q_EMIT openAtLoginChanged();
}

}  // namespace vuro

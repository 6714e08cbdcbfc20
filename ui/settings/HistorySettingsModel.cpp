#include "ui/settings/HistorySettingsModel.h"

#include "core/HistoryStore.h"
#include "core/Services.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

HistorySettingsModel::HistorySettingsModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release = [this] { m_history.reset(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh = [this] { readCount(); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

HistorySettingsModel::~HistorySettingsModel() = default;

void HistorySettingsModel::setWindow(WindowContext* window) { m_window.set(window); }

void HistorySettingsModel::bind(WindowContext& window) {
  m_history = window.services().history().changed.connect([this](const ListChange&) { readCount(); });
}

QString HistorySettingsModel::countText() const {
  return QStringLiteral("%1 dictations kept, up to %2").arg(m_count).arg(static_cast<int>(HistoryStore::kLimit));
}

QString HistorySettingsModel::confirmText() const {
  return QStringLiteral("All %1 kept dictations are removed from this computer.").arg(m_count);
}

void HistorySettingsModel::clear() {
  if (m_window) m_window->services().history().clear();
}

void HistorySettingsModel::readCount() {
  int count = m_window ? static_cast<int>(m_window->services().history().entries().size()) : 0;
  if (count == m_count) return;
  m_count = count;
  Q_EMIT countChanged();
}

}  // namespace vuro

#include "ui/settings/CalendarSettingsModel.h"

#include "notes/Meetings.h"
#include "platform/Platform.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

CalendarSettingsModel::CalendarSettingsModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release =
                           [this] {
                             detach();
                             m_access = static_cast<int>(CalendarAccess::notAsked);
                             m_notificationsOff = false;
                           },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh =
                           [this] {
                             Q_EMIT accessChanged();
                             Q_EMIT notificationsOffChanged();
                           },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

CalendarSettingsModel::~CalendarSettingsModel() { detach(); }

void CalendarSettingsModel::detach() {
  m_accessSub.reset();
  m_notificationsSub.reset();
}

void CalendarSettingsModel::setWindow(WindowContext* window) { m_window.set(window); }

void CalendarSettingsModel::bind(WindowContext& window) {
  Meetings& meetings = window.model().meetings();
  m_accessSub = meetings.access.subscribe([this](const CalendarAccess& access) {
    if (static_cast<int>(access) == m_access) return;
    m_access = static_cast<int>(access);
    if (access == CalendarAccess::granted) setOpenHint({});
    Q_EMIT accessChanged();
  });
  m_notificationsSub = meetings.notificationsOff.subscribe([this](const bool& off) {
    if (off == m_notificationsOff) return;
    m_notificationsOff = off;
    Q_EMIT notificationsOffChanged();
  });
}

bool CalendarSettingsModel::connected() const { return m_access == static_cast<int>(CalendarAccess::granted); }

QString CalendarSettingsModel::title() const {
  return connected() ? QStringLiteral("Connected to the system calendar") : QStringLiteral("The system calendar");
}

QString CalendarSettingsModel::buttonText() const {
  if (connected()) return {};
  return m_access == static_cast<int>(CalendarAccess::notAsked) ? QStringLiteral("Connect calendar")
                                                                : QStringLiteral("Open the system settings");
}

QString CalendarSettingsModel::manualHint() {
  return QStringLiteral("Open your desktop's settings, then Online Accounts, and add your calendar there.");
}

void CalendarSettingsModel::connectCalendar() {
  if (!m_window) return;
  Meetings& meetings = m_window->model().meetings();
  if (meetings.access.get() == CalendarAccess::notAsked) return meetings.connect();
  auto opened = m_window->platform().urls->openProgram(Meetings::accountSettings());
  setOpenHint(opened ? QString() : manualHint());
}

void CalendarSettingsModel::setOpenHint(const QString& hint) {
  if (hint == m_openHint) return;
  m_openHint = hint;
  Q_EMIT openHintChanged();
}

}  // namespace vuro

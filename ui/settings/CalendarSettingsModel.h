#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The Calendar section over the window's meetings: whether the calendars can be read, the
// button that connects them, and whether the system refused the reminders' notifications.
class CalendarSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool connected READ connected NOTIFY accessChanged)
  Q_PROPERTY(QString title READ title NOTIFY accessChanged)
  // Empty while connected (no button).
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY accessChanged)
  Q_PROPERTY(bool notificationsOff READ notificationsOff NOTIFY notificationsOffChanged)
  // What to open by hand when this desktop has no settings program we know.
  Q_PROPERTY(QString openHint READ openHint NOTIFY openHintChanged)

 public:
  explicit CalendarSettingsModel(QObject* parent = nullptr);
  ~CalendarSettingsModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  bool connected() const;
  QString title() const;
  QString buttonText() const;
  bool notificationsOff() const { return m_notificationsOff; }
  QString openHint() const { return m_openHint; }

  // Asks for access the first time; after a refusal opens the desktop's online accounts.
  Q_INVOKABLE void connectCalendar();

  static QString manualHint();

 Q_SIGNALS:
  void windowChanged();
  void accessChanged();
  void notificationsOffChanged();
  void openHintChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void detach();
  void setOpenHint(const QString& hint);

  WindowBinding m_window;
  int m_access = 0;  // CalendarAccess
  bool m_notificationsOff = false;
  QString m_openHint;
  Subscription m_accessSub;
  Subscription m_notificationsSub;
};

}  // namespace vuro

#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The General section: opening Vuro at login. The state is read from the system when the
// page is shown and after each change made here; the switch always shows what the system
// holds after an attempt, not what the user asked for.
class GeneralSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY openAtLoginChanged)
  Q_PROPERTY(QString loginError READ loginError NOTIFY loginErrorChanged)

 public:
  explicit GeneralSettingsModel(QObject* parent = nullptr);

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  bool openAtLogin() const { return m_openAtLogin; }
  QString loginError() const { return m_loginError; }

  Q_INVOKABLE void setOpenAtLogin(bool enabled);

 Q_SIGNALS:
  void windowChanged();
  void openAtLoginChanged();
  void loginErrorChanged();

 private:
  void readStatus();

  WindowBinding m_window;
  bool m_openAtLogin = false;
  QString m_loginError;
};

}  // namespace vuro

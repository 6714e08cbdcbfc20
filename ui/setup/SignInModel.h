#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

#include "core/AccountStore.h"
#include "core/Signal.h"
#include "core/async/Task.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The sign-in panel's state over the account store: which of its four cases shows, the
// typed address and the sign-out this panel runs. The sign-in itself lives in the store, so
// every panel shows the same step; the sign-out's task ends with the panel.
class SignInModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(Stage stage READ stage NOTIFY changed)
  // The signed-in address, or the one the link went to while waiting.
  Q_PROPERTY(QString address READ address NOTIFY changed)
  Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY emailChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  enum class Stage { Form, Sending, Waiting, SignedIn };
  Q_ENUM(Stage)

  explicit SignInModel(QObject* parent = nullptr);
  ~SignInModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  Stage stage() const { return m_stage; }
  QString address() const { return m_address; }
  QString waitingText() const;
  QString failure() const { return m_failure; }
  QString email() const { return m_email; }
  void setEmail(const QString& email);
  bool canSend() const;
  bool busy() const { return m_busy; }

  // Asks the store with the field as typed (the store trims it and checks the "@").
  Q_INVOKABLE void send();
  Q_INVOKABLE void useAnotherEmail();
  Q_INVOKABLE void signOut();

 Q_SIGNALS:
  void windowChanged();
  void changed();
  void emailChanged();
  void busyChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void update();
  void setBusy(bool busy);
  AccountStore* store() const;

  WindowBinding m_window;
  Stage m_stage = Stage::Form;
  QString m_address;
  QString m_failure;
  QString m_email;
  bool m_busy = false;
  Subscription m_signIn;
  Subscription m_signedIn;
};

}  // namespace vuro

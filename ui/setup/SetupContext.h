#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <functional>

#include "core/HotkeyKey.h"
#include "core/Signal.h"

namespace vuro {

class SetupModel;

// What the setup view shows of the window's permission model, and its actions. Made by the
// setup window's owner over the model it polls; the view itself never polls.
class SetupContext : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the window's owner")
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool microphoneDone READ microphoneDone NOTIFY changed)
  Q_PROPERTY(QString microphoneAction READ microphoneAction NOTIFY changed)
  Q_PROPERTY(bool accessibilityDone READ accessibilityDone NOTIFY changed)
  Q_PROPERTY(QString accessibilityHint READ accessibilityHint NOTIFY changed)
  Q_PROPERTY(QString keyName READ keyName NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
  Q_PROPERTY(QString practiceHint READ practiceHint NOTIFY changed)
  Q_PROPERTY(QString closeTitle READ closeTitle NOTIFY changed)
  // Whether a tray shows Vuro's icon: only then does the window say Vuro stays there.
  Q_PROPERTY(bool trayPresent READ trayPresent NOTIFY changed)

 public:
  // The model outlives the context.
  explicit SetupContext(SetupModel& model, QObject* parent = nullptr);
  ~SetupContext() override;

  bool ready() const;
  bool microphoneDone() const;
  QString microphoneAction() const;
  bool accessibilityDone() const;
  QString accessibilityHint() const;
  QString keyName() const;
  QString title() const;
  QString explanation() const;
  QString practiceHint() const;
  QString closeTitle() const;
  bool trayPresent() const { return m_trayPresent; }
  void setTrayPresent(bool present);
  // Which keys this desktop reports (all of them until the owner says).
  void setKeysSeen(std::function<bool(HotkeyKey)> canSee);

  Q_INVOKABLE void allowMicrophone();
  Q_INVOKABLE void allowAccessibility();
  // The view's closing button: the owner closes the window as its close button would.
  Q_INVOKABLE void close();

 Q_SIGNALS:
  void changed();
  void closeRequested();

 private:
  SetupModel& m_model;
  Subscription m_state;
  bool m_trayPresent = true;
  std::function<bool(HotkeyKey)> m_canSee = [](HotkeyKey) { return true; };
  // Empty while the dictation key can be seen; else why it cannot, and which key to choose.
  QString unseenAdvice() const;
};

}  // namespace vuro

#include "ui/setup/SetupContext.h"

#include "ui/kit/KeyName.h"
#include "ui/model/SetupModel.h"

namespace vuro {

SetupContext::SetupContext(SetupModel& model, QObject* parent) : QObject(parent), m_model(model) {
  // The model publishes only what the view shows (the permissions and the key).
  m_state = m_model.state.subscribeChanges([this](const SetupModel::State&) { Q_EMIT changed(); });
}

SetupContext::~SetupContext() = default;

void SetupContext::setKeysSeen(std::function<bool(HotkeyKey)> canSee) {
  m_canSee = std::move(canSee);
  Q_EMIT changed();
}

void SetupContext::setTrayPresent(bool present) {
  if (present == m_trayPresent) return;
  m_trayPresent = present;
  Q_EMIT changed();
}

bool SetupContext::ready() const { return m_model.ready(); }

bool SetupContext::microphoneDone() const { return m_model.microphone() == MicrophoneStatus::authorized; }

QString SetupContext::microphoneAction() const {
  return m_model.microphone() == MicrophoneStatus::notDetermined ? QStringLiteral("Allow")
                                                                 : QStringLiteral("Open Settings");
}

bool SetupContext::accessibilityDone() const { return m_model.accessibility(); }

QString SetupContext::accessibilityHint() const {
  std::string advice = m_model.accessibilityAdvice();
  if (!advice.empty()) return QString::fromStdString(advice);
  return "Already on? Turn assistive technologies off and on again in the system settings.";
}

// The keys by this keyboard's names, as the Home page names them.
QString SetupContext::keyName() const { return vuro::keyName(QString::fromStdString(m_model.config().hotkey)); }

QString SetupContext::title() const {
  return ready() ? QStringLiteral("Vuro is ready") : QStringLiteral("Give Vuro access");
}

QString SetupContext::unseenAdvice() const {
  return QString::fromStdString(unseenHotkeyAdvice(m_model.config().hotkey, m_canSee));
}

// A key that never fires would leave the user holding it for nothing: the ready texts say so.
QString SetupContext::explanation() const {
  if (!ready()) return QStringLiteral("You grant this once. Vuro listens only while you hold %1.").arg(keyName());
  QString advice = unseenAdvice();
  if (!advice.isEmpty()) return advice + QStringLiteral(".");
  return QStringLiteral("Hold %1, speak and let go. The text appears where you are typing.").arg(keyName());
}

QString SetupContext::practiceHint() const {
  if (!ready()) return QStringLiteral("Allow the above first.");
  QString advice = unseenAdvice();
  if (!advice.isEmpty()) return advice + QStringLiteral(".");
  return QStringLiteral("Hold %1, say something and let go.").arg(keyName());
}

QString SetupContext::closeTitle() const { return ready() ? QStringLiteral("Done") : QStringLiteral("Close"); }

void SetupContext::allowMicrophone() { m_model.allowMicrophone(); }

void SetupContext::allowAccessibility() { m_model.allowAccessibility(); }

void SetupContext::close() { Q_EMIT closeRequested(); }

}  // namespace vuro

#include "ui/setup/SetupContext.h"

#include "ui/kit/KeyName.h"
#include "ui/model/SetupModel.h"

namespace vuro {

SetupContext::SetupContext(SetupModel& model, QObject* parent) : QObject(parent), m_model(model) {
  // The model publishes only what the view shows (the permissions and the key).
  m_state = m_model.state.subscribeChanges([this](const SetupModel::State&) { Q_EMIT changed(); });
}

SetupContext::~SetupContext() = default;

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

QString SetupContext::explanation() const {
  return ready() ? QStringLiteral("Hold %1, speak and let go. The text appears where you are typing.").arg(keyName())
                 : QStringLiteral("You grant this once. Vuro listens only while you hold %1.").arg(keyName());
}

QString SetupContext::practiceHint() const {
  return ready() ? QStringLiteral("Hold %1, say something and let go.").arg(keyName())
                 : QStringLiteral("Allow the above first.");
}

QString SetupContext::closeTitle() const { return ready() ? QStringLiteral("Done") : QStringLiteral("Close"); }

void SetupContext::allowMicrophone() { m_model.allowMicrophone(); }

void SetupContext::allowAccessibility() { m_model.allowAccessibility(); }

void SetupContext::close() { Q_EMIT closeRequested(); }

}  // namespace vuro

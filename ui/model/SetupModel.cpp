#include "ui/model/SetupModel.h"

#include <algorithm>
#include <utility>

namespace vuro {

SetupModel::SetupModel(Executor& executor, AudioEngine& audio, Accessibility& accessibility, SettingsStore& settings,
                       OpenProgram open)
    : m_executor(executor), m_audio(audio), m_accessibility(accessibility), m_open(std::move(open)) {
  State initial;
  initial.accessibility = m_accessibility.trusted();
  initial.config = settings.config();
  state.set(std::move(initial));
  // A file that stops decoding leaves the store's last good settings in place.
  m_settings = settings.subscribeChanges([this](const Config& config) {
    State next = state.get();
    next.config = config;
    state.set(std::move(next));
  });
  m_trust = m_accessibility.trustChanged.connect([this](bool trusted) {
    State next = state.get();
    next.accessibility = trusted;
    state.set(std::move(next));
  });
  refresh();
}

SetupModel::~SetupModel() { m_alive.revoke(); }

void SetupModel::startWatching() {
  refresh();
  m_watching = true;
  // Reassigning the handle cancels the timer of an earlier call: one timer per model.
  m_timer = m_executor.postAfter(kPollInterval, [this] { tick(); });
}

void SetupModel::stopWatching() {
  m_watching = false;
  m_timer = TimerHandle();
}

void SetupModel::tick() {
  refresh();
  m_timer = m_executor.postAfter(kPollInterval, [this] { tick(); });
}

void SetupModel::refresh() {
  // The sound server answers on the executor later; the model may be gone by then.
  AliveFlag::Token alive = m_alive.token();
  m_audio.devices([this, alive](AudioDevices devices) {
    if (!alive) return;
    answer(devices);
  });
}

void SetupModel::answer(const AudioDevices& devices) {
  State next = state.get();
  next.microphone = status(devices);
  next.accessibility = m_accessibility.trusted();
  state.set(std::move(next));
  if (!m_firstRead.done()) m_firstRead.set(true);
}

MicrophoneStatus SetupModel::status(const AudioDevices& devices) {
  switch (devices.access) {
    case AudioAccess::notAllowed:
      return MicrophoneStatus::denied;
    case AudioAccess::noServer:
      return MicrophoneStatus::restricted;
    case AudioAccess::granted:
      break;
  }
  bool microphone = std::any_of(devices.sources.begin(), devices.sources.end(),
                                [](const AudioSource& source) { return !source.isMonitor; });
  return microphone ? MicrophoneStatus::authorized : MicrophoneStatus::restricted;
}

void SetupModel::allowMicrophone() {
  // Nothing on this desktop asks the user; until the server has answered there is only the
  // answer to wait for.
  if (microphone() == MicrophoneStatus::notDetermined) return refresh();
  (void)m_open(microphonePane());
}

void SetupModel::allowAccessibility() {
  m_accessibility.requestTrust();
  (void)m_open(accessibilityPane());
  refresh();
}

std::vector<std::vector<std::string>> SetupModel::microphonePane() {
  return {{"gnome-control-center", "microphone"}, {"systemsettings", "kcm_pulseaudio"}};
}

std::vector<std::vector<std::string>> SetupModel::accessibilityPane() {
  return {{"gnome-control-center", "universal-access"}, {"systemsettings", "kcm_access"}};
}

}  // namespace vuro

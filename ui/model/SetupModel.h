#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Published.h"
#include "core/Result.h"
#include "core/SettingsStore.h"
#include "core/async/AliveFlag.h"
#include "core/async/Completion.h"
#include "core/async/Executor.h"
#include "core/async/TimerHandle.h"
#include "platform/Accessibility.h"
#include "platform/AudioEngine.h"

namespace vuro {

// The microphone permission as this desktop has it. There is no prompt to answer, so it is
// never "not determined" once the sound server has been asked.
enum class MicrophoneStatus { notDetermined, restricted, denied, authorized };

// The state of the two permissions dictation needs, with the settings (for the dictation
// key's name), polled once a second while a page shows it. Main thread only.
class SetupModel {
 public:
  // Starts the first program of the list that is installed, each with its own argument list
  // (program first), never through a shell.
  using OpenProgram = std::function<Result<void>(std::vector<std::vector<std::string>>)>;

  struct State {
    MicrophoneStatus microphone = MicrophoneStatus::notDetermined;
    bool accessibility = false;
    Config config;

    // Only what the pages show: a change of another setting alone is not worth a redraw.
    bool operator==(const State& other) const {
      return microphone == other.microphone && accessibility == other.accessibility &&
             config.hotkey == other.config.hotkey;
    }
  };

  static constexpr Duration kPollInterval = std::chrono::seconds(1);

  // Reads the trust at once and asks the sound server; the settings follow the store. The
  // facilities and the store outlive the model.
  SetupModel(Executor& executor, AudioEngine& audio, Accessibility& accessibility, SettingsStore& settings,
             OpenProgram open);
  ~SetupModel();
  SetupModel(const SetupModel&) = delete;
  SetupModel& operator=(const SetupModel&) = delete;

  Published<State> state;
  MicrophoneStatus microphone() const { return state.get().microphone; }
  bool accessibility() const { return state.get().accessibility; }
  const Config& config() const { return state.get().config; }
  bool ready() const { return microphone() == MicrophoneStatus::authorized && accessibility(); }
  // Done once the sound server has answered the first time (the microphone is known).
  Completion<bool>::Awaiter firstRead() const { return m_firstRead.wait(); }

  void startWatching();
  void stopWatching();
  bool watching() const { return m_watching; }
  void refresh();

  void allowMicrophone();
  void allowAccessibility();
  // The desktop's one sentence on what else the Accessibility step needs; empty: nothing.
  std::string accessibilityAdvice() const { return m_accessibility.trustAdvice(); }

  // The microphone's status from the sound server's answer.
  static MicrophoneStatus status(const AudioDevices& devices);
  // The desktop's settings programs that show each pane (GNOME's, then KDE's).
  static std::vector<std::vector<std::string>> microphonePane();
  static std::vector<std::vector<std::string>> accessibilityPane();

 private:
  void tick();
  void answer(const AudioDevices& devices);

  Executor& m_executor;
  AudioEngine& m_audio;
  Accessibility& m_accessibility;
  OpenProgram m_open;
  bool m_watching = false;
  TimerHandle m_timer;
  Completion<bool> m_firstRead;
  AliveFlag m_alive;
  Subscription m_trust;  // a new reading shows without waiting for the next poll
  Subscription m_settings;
};

}  // namespace vuro

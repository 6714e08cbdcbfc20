#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Config.h"
#include "core/HotkeyKey.h"
#include "core/Result.h"
#include "core/Services.h"
#include "core/Signal.h"
#include "core/async/AliveFlag.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "dictation/CommandResult.h"
#include "dictation/Inserter.h"
#include "dictation/OnDeviceResult.h"
#include "dictation/ServiceResult.h"
#include "dictation/SessionFocus.h"
#include "dictation/SessionResult.h"
#include "platform/Platform.h"

namespace vuro {
class CloudRecording;
class LiveDictation;

// The dictation and voice-command state machine: one session at a time, from the key's press
// until its text is pasted or dropped. Plain C++ on the main thread; what it shows and opens
// goes through the hooks its owner gives it.
class DictationSession : private SessionEnd {
 public:
  enum class Indicator { idle, listening, working };

  struct Phase {
    enum class Kind { idle, listening, working };
    Kind kind = Kind::idle;
    bool locked = false;  // hands-free: started by a double tap, ended by the next press
    TimePoint since{};    // the executor's steady clock

    static Phase idle() { return {}; }
    static Phase working() { return {Kind::working, false, {}}; }
    bool listening() const { return kind == Kind::listening; }
  };

  // The panel, the status glyph and the setup window.
  struct Hooks {
    std::function<void(Indicator)> setIndicator = [](Indicator) {};
    std::function<void(bool locked, bool command)> showListening = [](bool, bool) {};
    std::function<void(float)> setLevel = [](float) {};
    std::function<void(std::string text, bool spinning)> showText = [](std::string, bool) {};
    std::function<void(std::string text, double seconds)> flash = [](std::string, double) {};
    std::function<void()> hide = [] {};
    std::function<void()> showSetup = [] {};
    // The microphone is authorized and Accessibility trusted (the setup model's last reading).
    std::function<bool()> permitted = [] { return true; };
    // Called after every change the status menu shows (phase, last result, kept recording).
    std::function<void()> changed = [] {};
  };

  static constexpr Duration kMinimumHold = std::chrono::milliseconds(300);
  static constexpr Duration kDoubleTap = std::chrono::milliseconds(450);
  static constexpr Duration kCommandCheckDelay = std::chrono::milliseconds(300);
  static constexpr float kSilenceFloor = 0.15f;

  DictationSession(Platform& platform, Services& services, Inserter& inserter, Hooks hooks);
  // Ends a running session and deletes the recording kept for a retry.
  ~DictationSession() override;
  DictationSession(const DictationSession&) = delete;
  DictationSession& operator=(const DictationSession&) = delete;

  void pressed(HotkeyKey key);
  void released(HotkeyKey key);
  void otherKey();
  void copyLastText();
  void retryLast();

  const Phase& phase() const { return m_phase; }
  // The settings store's: a key press takes the newest settings, and a file that did not load
  // stops it with that message.
  const Config& config() const { return m_services.settings().config(); }
  const std::optional<std::string>& configError() const { return m_services.settings().error(); }
  bool hasLastResult() const { return m_lastResult.has_value(); }
  const std::optional<std::filesystem::path>& retryAudio() const { return m_retryAudio; }

 private:
  // The recording under way: recognized on this computer or recorded for the service.
  struct Recording {
    std::shared_ptr<LiveDictation> onDevice;
    std::shared_ptr<CloudRecording> cloud;
    bool operator==(const Recording& other) const { return onDevice == other.onDevice && cloud == other.cloud; }
  };
  struct LastResult {
    std::string raw;
    std::string text;
  };

  void begin(bool command, bool locked);
  void finish();
  void abort(std::optional<std::string> message);
  void cancelRecording();
  void setPhase(Phase phase, Indicator indicator);

  // What the result paths report.
  void fail(const Failure& error) override;
  void close(std::optional<std::string> message) override;
  void keepLast(std::string raw, std::string text) override;
  void addHistory(std::string kind, const SessionFocus& focus, std::string raw, std::string text,
                  TimePoint start) override;
  void noticeAccount(const Failure& error) override;
  void keepForRetry(const std::filesystem::path& audio) override;

  bool signedIn() const;
  FocusTask startCapture(int selectionLimit, bool readContext);
  Task<void> watchSetup(Recording recording);
  Task<void> checkCommand(Recording recording, FocusTask focus);
  Task<void> runFinish(Recording recording, Config config, FocusTask focus, bool command);
  Task<void> runRetry(std::filesystem::path audio, Config config);
  Task<void> refreshAccount();

  Platform& m_platform;
  Services& m_services;
  Executor& m_executor;
  Hooks m_hooks;
  OnDeviceResult m_onDevice;
  ServiceResult m_service;
  CommandResult m_command;

  Phase m_phase;
  std::optional<Recording> m_recording;
  FocusTask m_focus;
  bool m_isCommand = false;
  struct Tap {
    HotkeyKey key;
    TimePoint at;
  };
  std::optional<Tap> m_lastTap;
  std::optional<HotkeyKey> m_endingPress;  // held to end a hands-free session
  std::optional<LastResult> m_lastResult;
  bool m_entryUnsaved = false;  // the dictation's history entry was refused by the disk
  Subscription m_historyWritten;
  std::optional<std::filesystem::path> m_retryAudio;
  AliveFlag m_alive;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro

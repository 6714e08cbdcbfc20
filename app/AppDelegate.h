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
#include "core/async/Completion.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "dictation/FocusContext.h"
#include "dictation/Inserter.h"
#include "platform/Platform.h"

namespace vuro {
class CloudRecording;
class LiveDictation;

// The dictation and voice-command state machine of the application and its three result
// paths: one session at a time, from the key's press until its text is pasted or dropped.
// Plain C++ on the main thread; what it shows and opens goes through the shell's hooks.
class AppDelegate {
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

  // The panel, the tray glyph and the setup window, as the shell provides them.
  struct Shell {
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

  // What the field a session speaks into is: the snapshot when one was taken, and whether it
  // is a password field, which is asked even without a snapshot (FocusContext's one rule: a
  // focused field whose kind did not answer in time counts as one; no accessible application
  // or no focused field does not).
  struct Focus {
    std::optional<FocusContext> context;
    bool secure = false;
  };

  static constexpr Duration kMinimumHold = std::chrono::milliseconds(300);
  static constexpr Duration kDoubleTap = std::chrono::milliseconds(450);
  static constexpr Duration kCommandCheckDelay = std::chrono::milliseconds(300);
  static constexpr float kSilenceFloor = 0.15f;

  AppDelegate(Platform& platform, Services& services, Inserter& inserter, Shell shell);
  // Ends a running session and deletes the recording kept for a retry.
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void pressed(HotkeyKey key);
  void released(HotkeyKey key);
  void otherKey();
  void copyLastText();
  void retryLast();

  // Re-reads config.json; a failure keeps the settings in memory and its message.
  void reloadConfig();

  const Phase& phase() const { return m_phase; }
  const Config& config() const { return m_config; }
  const std::optional<std::string>& configError() const { return m_configError; }
  bool hasLastResult() const { return m_lastResult.has_value(); }
  const std::optional<std::filesystem::path>& retryAudio() const { return m_retryAudio; }

 private:
  struct Session {
    std::shared_ptr<LiveDictation> mac;
    std::shared_ptr<CloudRecording> cloud;
    bool operator==(const Session& other) const { return mac == other.mac && cloud == other.cloud; }
  };
  using FocusTask = std::shared_ptr<Completion<Focus>>;
  struct LastResult {
    std::string raw;
    std::string text;
  };

  void begin(bool command, bool locked);
  void finish();
  void abort(std::optional<std::string> message);
  void fail(const Failure& error);
  void cancelSession();
  void setPhase(Phase phase, Indicator indicator);
  void close(std::optional<std::string> message);
  void noticeAccount(const Failure& error);
  void keepLast(std::string raw, std::string text);
  void addHistory(std::string kind, const Focus& focus, std::string raw, std::string text, TimePoint start);
  // The text pasted; a paste that could not be done gives the note to show.
  std::optional<std::string> paste(std::string text);
  bool signedIn() const;
  double secondsSince(TimePoint start) const;
  long long msSince(TimePoint start) const;

  FocusTask captureFocus(int selectionLimit, bool readContext);
  static Task<void> runCapture(Accessibility* accessibility, FocusTask out, int selectionLimit, bool readContext);
  Task<void> watchSetup(Session session);
  Task<void> checkCommand(Session session, FocusTask focus);
  Task<void> runFinish(Session session, Config config, FocusTask focus, bool command);
  Task<void> runRetry(std::filesystem::path url, Config config);
  Task<void> finishOnMac(std::shared_ptr<LiveDictation> live, Config config, FocusTask focus, TimePoint start);
  Task<void> send(std::filesystem::path url, Focus focus, Config config, TimePoint start);
  Task<void> rewrite(Focus focus, std::filesystem::path url, Config config, TimePoint start);
  Task<void> refreshAccount();

  Platform& m_platform;
  Services& m_services;
  Executor& m_executor;
  Inserter& m_inserter;
  Shell m_shell;
  Config m_config;
  std::optional<std::string> m_configError;

  Phase m_phase;
  std::optional<Session> m_session;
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
  bool m_toldToSignIn = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro

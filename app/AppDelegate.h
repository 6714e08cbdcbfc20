#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "core/Config.h"
#include "core/HotkeyKey.h"
#include "core/Services.h"
#include "dictation/DictationSession.h"
#include "dictation/Inserter.h"
#include "dictation/SessionFocus.h"
#include "platform/Platform.h"

namespace vuro {

// The application's side of dictation: the shell's keys and menu actions go to the dictation
// session, and what the session shows comes back through the shell's hooks (the panel, the
// tray glyph, the setup window).
class AppDelegate {
 public:
  using Indicator = DictationSession::Indicator;
  using Phase = DictationSession::Phase;
  // The panel, the tray glyph and the setup window, as the shell provides them.
  using Shell = DictationSession::Hooks;
  using Focus = SessionFocus;

  static constexpr Duration kMinimumHold = DictationSession::kMinimumHold;
  static constexpr Duration kDoubleTap = DictationSession::kDoubleTap;
  static constexpr Duration kCommandCheckDelay = DictationSession::kCommandCheckDelay;
  static constexpr float kSilenceFloor = DictationSession::kSilenceFloor;

  AppDelegate(Platform& platform, Services& services, Inserter& inserter, Shell shell);
  // Ends a running session and deletes the recording kept for a retry.
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void pressed(HotkeyKey key) { m_session.pressed(key); }
  void released(HotkeyKey key) { m_session.released(key); }
  void otherKey() { m_session.otherKey(); }
  void copyLastText() { m_session.copyLastText(); }
  void retryLast() { m_session.retryLast(); }

  const Phase& phase() const { return m_session.phase(); }
  const Config& config() const { return m_session.config(); }
  const std::optional<std::string>& configError() const { return m_session.configError(); }
  bool hasLastResult() const { return m_session.hasLastResult(); }
  const std::optional<std::filesystem::path>& retryAudio() const { return m_session.retryAudio(); }

 private:
  DictationSession m_session;
};

}  // namespace vuro

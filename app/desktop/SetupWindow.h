#pragma once
#include <functional>
#include <memory>

#include "core/HotkeyKey.h"

class QQmlEngine;
class QQuickWindow;

namespace vuro {

class SetupContext;
class SetupModel;
class WindowContext;

// The owner of the permissions window: a Qt Quick window showing the setup view over the
// application's permission model, built on first show and kept, so the practice box keeps
// its text. Every show starts the model's polling; closing the window stops it. Main thread.
class SetupWindow {
 public:
  // What the view's sign-in panel works on, asked for on the first show.
  using ContextSource = std::function<WindowContext*()>;

  // The model outlives the window.
  SetupWindow(SetupModel& model, ContextSource context);
  ~SetupWindow();
  SetupWindow(const SetupWindow&) = delete;
  SetupWindow& operator=(const SetupWindow&) = delete;

  SetupModel& model() const { return m_model; }
  void show();
  // As the window's close button: the window hides and the polling stops.
  void close();
  bool visible() const;
  QQuickWindow* window() const { return m_window.get(); }
  // Without a tray the window does not send the user there.
  void setTrayPresent(bool present);
  // Which keys this desktop reports, for the texts that name the dictation key.
  void setKeysSeen(std::function<bool(HotkeyKey)> canSee);
  // Ctrl+Q in the window ends the program the same way as the menu.
  std::function<void()> onQuit = [] {};
  // The window became the active one: Vuro came to the front.
  std::function<void()> onActivated = [] {};

 private:
  void build();

  SetupModel& m_model;
  ContextSource m_context;
  std::unique_ptr<QQmlEngine> m_engine;
  std::unique_ptr<SetupContext> m_setup;
  std::unique_ptr<QQuickWindow> m_window;
  bool m_trayPresent = true;
  std::function<bool(HotkeyKey)> m_canSee = [](HotkeyKey) { return true; };
};

}  // namespace vuro

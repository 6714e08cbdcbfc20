#pragma once
#include <QApplication>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "app/SettingsWatch.h"
#include "app/SingleInstance.h"
#include "app/TrustedKeys.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/SetupWindow.h"
#include "app/desktop/TrayMenu.h"
#include "core/Services.h"
#include "core/Signal.h"
#include "core/async/TaskScope.h"
#include "dictation/Hotkey.h"
#include "dictation/Inserter.h"
#include "dictation/ui/HUD.h"
#include "platform/Platform.h"
#include "platform/qt/QtExecutor.h"
#include "ui/model/SetupModel.h"

namespace vuro {

// The desktop application: what it is made of, built in launch order and torn down in the
// reverse. The members are declared in that order, so that whatever holds a reference is
// made after what it refers to and gone before it; the task scope is last, so its tasks end
// before anything they point at.
class DesktopApplication {
 public:
  // Settled before Qt starts: a copy already running is told to come forward, and this one
  // ends; otherwise why the claim failed, if it did.
  struct Claim {
    SingleInstance instance;
    std::optional<std::string> problem;
    bool handedOver = false;
  };
  static Claim claimInstance();

  // `argc` outlives the application, as Qt requires.
  DesktopApplication(int& argc, char** argv, Claim claim);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // Runs until the one way out is taken; the exit status.
  int run();

 private:
  static int& qtArguments(int& argc);
  static Platform makePlatform(QtExecutor& executor);
  bool startServices();
  static int installSignalPipe();
  AppDelegate::Shell makeShell();
  StatusMenu::State menuState();
  void runAction(StatusMenu::Action what);
  bool permitted();
  void quit();
  void beforeQuit(std::function<void()> done);
  void activate();

  SingleInstance m_instance;
  std::optional<std::string> m_instanceProblem;
  QApplication m_application;
  QtExecutor m_executor;
  Platform m_platform;
  Services m_services;
  // A step, not a value: the services start before anything below is made.
  [[maybe_unused]] const bool m_servicesStarted;
  Inserter m_inserter;
  SetupModel m_setup;
  MainWindow m_mainWindow;
  SetupWindow m_setupWindow;
  bool m_quitting = false;
  QSocketNotifier m_signalNotifier;
  HUD m_hud;
  TrayMenu m_trayMenu;
  AppDelegate m_delegate;
  Subscription m_recorderWatch;
  Subscription m_trayWatch;
  SettingsWatch m_settingsWatch;  // edits of config.json made elsewhere reach the services
  Subscription m_settingsError;
  Hotkey m_hotkey;
  TrustedKeys m_trustedKeys;
  std::unique_ptr<QSocketNotifier> m_handOvers;
  TaskScope m_scope;
};

}  // namespace vuro

// The desktop application's entry, in a module of its own so that the command line and the
// notes server never load Qt: `vuro` with no arguments opens the module and calls it.
extern "C" __attribute__((visibility("default"))) int vuro_desktop_main(int argc, char** argv);

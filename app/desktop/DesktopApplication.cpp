#include "app/desktop/DesktopApplication.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/StatusMenu.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/SetupWindow.h"
#include "dictation/ui/Glyph.h"
#include "dictation/ui/HUD.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/TaskScope.h"
#include "dictation/CloudRecording.h"
#include "mcp/MCPSetup.h"
#include "dictation/Hotkey.h"
#include "dictation/RecordingFolder.h"
#include "dictation/Transcriber.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtPlatform.h"
#include "ui/model/MainModel.h"
#include "ui/model/SetupModel.h"
#include "ui/kit/WindowContext.h"

// The windows' Qt Quick module, linked in statically.
Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

namespace vuro {
namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
  char byte = 1;
  (void)!::write(g_signalPipe[1], &byte, 1);
}

// Red while listening, dimmed while working.
QIcon glyph(AppDelegate::Indicator indicator) {
  QColor ink = indicator == AppDelegate::Indicator::listening ? QColor(0xd7, 0x26, 0x1e) : QColor(0x80, 0x80, 0x80);
  if (indicator == AppDelegate::Indicator::working) ink.setAlphaF(0.4);
  return Glyph::menuBar(ink);
}

Task<void> prepareSpeech(WorkerPool* pool, SpeechRecognizer* speech, HUD* hud, std::string locale,
                         std::vector<std::string> vocabulary) {
  auto preparing = Transcriber::prepare(*pool, *speech, locale, std::move(vocabulary));
  Result<void> prepared = co_await std::move(preparing);
  if (prepared.ok()) {
    Log::write("speech model ready locale=" + locale);
  } else {
    Log::write("speech model error " + prepared.failure().description());
    hud->flash(prepared.failure().description(), 6);
  }
}

// The setup window opens when a permission is missing, once the sound server has answered.
// Otherwise the hint names the dictation key, where it would send the user to the tray; without
// one the main window is already open.
Task<void> showSetupWhenMissing(SetupModel* setup, SetupWindow* window, HUD* hud, KeyMonitor* keys,
                                std::string hotkey, bool tray) {
  auto reading = setup->firstRead();
  (void)co_await reading;
  if (!setup->ready()) {
    window->show();
  } else if (tray) {
    hud->flash(StatusMenu::launchHint(hotkey, [keys](HotkeyKey key) { return keys->canSee(key); }), 4);
  }
}

std::string displayName() {
  if (const char* x = std::getenv("DISPLAY"); x && *x) return x;
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) return w;
  return "none";
}

bool isWayland() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (type && std::string(type) == "wayland") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace vuro

extern "C" int vuro_desktop_main(int argc, char** argv) {
  using namespace vuro;
  // Before anything else: a copy already running is told to come forward, and this one ends.
  SingleInstance instance;
  auto folder = RecordingFolder::ensure(RecordingFolder::location());
  std::optional<std::string> instanceProblem;
  if (folder.ok()) {
    auto claimed = instance.claim(SingleInstance::socketPath(folder.value(), displayName()));
    if (claimed.ok() && claimed.value() == SingleInstance::Claim::handedOver) return 0;
    if (!claimed.ok()) instanceProblem = claimed.failure().description();
    // The only copy now: a recording an earlier run kept for its retry was lost with that run.
    if (claimed.ok()) (void)CloudRecording::sweepKept(folder.value());
  } else {
    instanceProblem = folder.failure().description();
  }

  // Under Wayland the windows stay X ones (XWayland): the panel then never takes the focus,
  // and the tray and the window placement work as on X11. The keys, the paste and the
  // clipboard have Wayland backends of their own. Without XWayland, Wayland itself.
  if (isWayland()) ::setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Vuro");
  QApplication::setQuitOnLastWindowClosed(false);
  QtExecutor executor;
  (void)files::createFolders(paths::logFolder(), std::filesystem::perms::owner_all);
  Platform platform = makeLinuxPlatform(executor);
  useQtFacilities(platform, executor);
  Services services(executor, servicesOptions(platform));
  // The notes come later, from the workers: the tray item and the window do not wait for them.
  services.loadInBackground();
  // Claude Desktop's folder is not ours: only the copies of its file that our writes left.
  (void)files::sweepTemporariesOf(MCPSetup::claudeDesktopFile(), Services::kLeftoverAge);
  if (instanceProblem) Log::write("single instance unavailable " + *instanceProblem);
  if (isWayland()) Log::write("wayland session: keys from the input devices, the paste through a virtual keyboard");

  TaskScope scope(executor);
  Inserter inserter(executor, *platform.clipboard, *platform.keySynth);
  UrlOpener& opener = *platform.urls;
  SetupModel setup(executor, *platform.audio, *platform.accessibility,
                   [&opener](std::vector<std::vector<std::string>> candidates) {
                     return opener.openProgram(std::move(candidates));
                   });
  MainWindow mainWindow(executor, services, platform);
  MainModel& model = mainWindow.model();
  SetupWindow setupWindow(setup, [&]() -> WindowContext* { return &mainWindow.context(); });
  model.showSetup = [&] { setupWindow.show(); };
  setupWindow.onActivated = [&] { mainWindow.applicationBecameActive(); };

  // The one way out: menu, Ctrl+Q, signals and the end of the session all come here. A note
  // that records is stopped and saved first, without a summary (the stop has its own bound).
  std::function<bool()> noteRecording = [&] { return model.recorder().isRecording(); };
  std::function<void(std::function<void()>)> beforeQuit = [&](std::function<void()> done) {
    if (!mainWindow.stopping() && !model.recorder().noteID.get()) return done();
    Log::write("quit waits for the note");
    mainWindow.stopNote(false, std::move(done));
  };
  bool quitting = false;
  auto quit = [&] {
    if (quitting) return;
    quitting = true;
    beforeQuit([] { QCoreApplication::quit(); });
  };
  mainWindow.onQuit = quit;
  setupWindow.onQuit = quit;
  QObject::connect(&application, &QGuiApplication::commitDataRequest, [&](QSessionManager&) { quit(); });
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  }
  QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
    char byte = 0;
    (void)!::read(g_signalPipe[0], &byte, 1);
    quit();
  });

  // The item exists only while a tray host does: Qt picks its kind of item (StatusNotifierItem
  // or XEmbed) when the first one is made, so making it before a host is there would pick
  // XEmbed for good and never show it to a StatusNotifierItem host that comes later.
  std::unique_ptr<QSystemTrayIcon> tray;
  AppDelegate::Indicator indicator = AppDelegate::Indicator::idle;
  QMenu menu;
  std::unique_ptr<AppDelegate> delegate;
  std::vector<StatusMenu::Action> windowActions;
  auto permitted = [&] { return platform.accessibility->trusted() && setup.microphone() == MicrophoneStatus::authorized; };
  auto run = [&](StatusMenu::Action what) {
    switch (what) {
      case StatusMenu::Action::openSetup: return setupWindow.show();
      case StatusMenu::Action::openMain: return mainWindow.show();
      case StatusMenu::Action::openSettings: return mainWindow.show(MainModel::Section::settings);
      case StatusMenu::Action::newNote:
        // A menu read while a start was under way still offers New Note: one note records.
        if (!model.recorder().noteID.get() && !model.recorder().isStarting()) model.newNote("", "");
        return mainWindow.show(MainModel::Section::notes);
      case StatusMenu::Action::stopNote: return mainWindow.stopNote(true);
      case StatusMenu::Action::copyLastText: return delegate->copyLastText();
      case StatusMenu::Action::retryLast: return delegate->retryLast();
      case StatusMenu::Action::quit: return quit();
      case StatusMenu::Action::none:
      case StatusMenu::Action::separator: return;
    }
  };
  auto rebuild = [&] {
    if (!delegate) return;
    delegate->reloadConfig();
    StatusMenu::State state;
    state.permitted = permitted();
    state.configError = delegate->configError();
    state.noteRecording = noteRecording();
    state.hasLastResult = delegate->hasLastResult();
    state.hasRetry = delegate->retryAudio().has_value();
    menu.clear();
    for (const auto& item : StatusMenu::items(state)) {
      if (item.action == StatusMenu::Action::separator) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(QString::fromStdString(item.title));
      action->setEnabled(item.enabled);
      if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
      StatusMenu::Action what = item.action;
      QObject::connect(action, &QAction::triggered, [&run, what] { run(what); });
    }
    // Without a tray the window carries the items.
    std::vector<MainModel::ShellItem> carried;
    windowActions.clear();
    if (!tray) {
      for (const auto& item : StatusMenu::windowItems(state)) {
        carried.push_back({item.action == StatusMenu::Action::separator ? std::string() : item.title, item.enabled});
        windowActions.push_back(item.action);
      }
    }
    model.shellMenu.set(std::move(carried));
  };
  model.shellMenuOpening = rebuild;
  model.chooseShellItem = [&](std::size_t index) {
    if (index < windowActions.size()) run(windowActions[index]);
  };
  QObject::connect(&menu, &QMenu::aboutToShow, rebuild);
  // Opening the tray menu is coming to Vuro as much as activating one of its windows.
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { mainWindow.applicationBecameActive(); });
  // The menu offers New Note or Stop as the recorder changes, even while it is not reopened.
  Subscription recorderWatch = model.recorder().startedAt.subscribeChanges([&](const auto&) {
    executor.post([&] { rebuild(); });
  });
  auto followTray = [&](bool present) {
    if (present && !tray) {
      tray = std::make_unique<QSystemTrayIcon>();
      tray->setIcon(glyph(indicator));
      tray->setToolTip("Vuro");
      tray->setContextMenu(&menu);
      tray->show();
      Log::write("tray host present");
    } else if (!present && tray) {
      tray.reset();
      Log::write("no tray host: the window carries the menu");
    }
    rebuild();
  };

  HUD hud(executor);
  AppDelegate::Shell shell;
  shell.showListening = [&](bool locked, bool command) { hud.showListening(locked, command); };
  shell.setLevel = [&](float level) { hud.setLevel(level); };
  shell.showText = [&](std::string text, bool spinning) { hud.showText(std::move(text), spinning); };
  shell.flash = [&](std::string text, double seconds) { hud.flash(std::move(text), seconds); };
  shell.hide = [&] { hud.hide(); };
  shell.setIndicator = [&](AppDelegate::Indicator shown) {
    indicator = shown;
    if (tray) tray->setIcon(glyph(shown));
  };
  shell.showSetup = [&] { setupWindow.show(); };
  shell.permitted = permitted;
  shell.changed = [&] { executor.post([&] { rebuild(); }); };
  delegate = std::make_unique<AppDelegate>(platform, services, inserter, shell);

  // Without a tray host the window is the one way in: it opens at every launch.
  const bool trayAtLaunch = platform.trayHost->present.get();
  if (trayAtLaunch) {
    followTray(true);
  } else {
    Log::write("no tray host: the window carries the menu");
    rebuild();
  }
  Subscription trayWatch = platform.trayHost->present.subscribeChanges([&](bool present) { followTray(present); });

  Hotkey hotkey(executor, *platform.keys, [&] { return delegate->config().watchedKeys(); });
  hotkey.onPress = [&](HotkeyKey key) { delegate->pressed(key); };
  hotkey.onRelease = [&](HotkeyKey key) { delegate->released(key); };
  hotkey.onOtherKey = [&] { delegate->otherKey(); };
  if (auto started = hotkey.start(); !started.ok()) Log::write("keys not watched " + started.failure().description());

  // Once Accessibility is granted, the keys are watched anew.
  TimerHandle trustPoll;
  std::function<void()> pollTrust = [&] {
    if (platform.accessibility->trusted()) {
      (void)hotkey.start();
      return;
    }
    trustPoll = executor.postAfter(std::chrono::seconds(1), [&] { pollTrust(); });
  };
  if (!platform.accessibility->trusted()) trustPoll = executor.postAfter(std::chrono::seconds(1), [&] { pollTrust(); });

  const Config& config = delegate->config();
  scope.spawn(prepareSpeech(&services.workers(), platform.speech.get(), &hud, config.locale, config.vocabulary));
  Log::write("launch speech=" + config.speech + " signed_in=" + (services.account().signedIn() ? "true" : "false"));
  // On the window's owner, so that a show while it is out asks nothing more.
  mainWindow.refreshAtLaunch();

  auto activate = [&] {
    if (permitted()) {
      mainWindow.show();
    } else {
      setupWindow.show();
    }
  };
  std::unique_ptr<QSocketNotifier> handOvers;
  if (instance.fd() >= 0) {
    handOvers = std::make_unique<QSocketNotifier>(instance.fd(), QSocketNotifier::Read);
    QObject::connect(handOvers.get(), &QSocketNotifier::activated, [&] { instance.acceptPending(activate); });
  }
  if (!trayAtLaunch) mainWindow.show();
  scope.spawn(showSetupWhenMissing(&setup, &setupWindow, &hud, platform.keys.get(), config.hotkey, trayAtLaunch));

  int status = application.exec();
  // The window outlives the menu it was handed.
  model.shellMenuOpening = [] {};
  model.chooseShellItem = [](std::size_t) {};
  hotkey.stop();
  Log::write("quit");
  Log::flush();
  return status;
}

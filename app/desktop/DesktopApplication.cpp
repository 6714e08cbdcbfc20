#include "app/desktop/DesktopApplication.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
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
#include "app/TrustedKeys.h"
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

DesktopApplication::Claim DesktopApplication::claimInstance() {
  Claim claim;
  auto folder = RecordingFolder::ensure(RecordingFolder::location());
  if (!folder.ok()) {
    claim.problem = folder.failure().description();
    return claim;
  }
  auto claimed = claim.instance.claim(SingleInstance::socketPath(folder.value(), displayName()));
  if (claimed.ok() && claimed.value() == SingleInstance::Claim::handedOver) {
    claim.handedOver = true;
    return claim;
  }
  if (!claimed.ok()) claim.problem = claimed.failure().description();
  // The only copy now: a recording an earlier run kept for its retry was lost with that run.
  if (claimed.ok()) (void)CloudRecording::sweepKept(folder.value());
  return claim;
}

// Under Wayland the windows stay X ones (XWayland): the panel then never takes the focus,
// and the tray and the window placement work as on X11. The keys, the paste and the
// clipboard have Wayland backends of their own. Without XWayland, Wayland itself.
int& DesktopApplication::qtArguments(int& argc) {
  if (isWayland()) ::setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
  return argc;
}

Platform DesktopApplication::makePlatform(QtExecutor& executor) {
  QApplication::setApplicationName("Vuro");
  QApplication::setQuitOnLastWindowClosed(false);
  (void)files::createFolders(paths::logFolder(), std::filesystem::perms::owner_all);
  Platform platform = makeLinuxPlatform(executor);
  useQtFacilities(platform, executor);
  return platform;
}

bool DesktopApplication::startServices() {
  // The notes come later, from the workers: the tray item and the window do not wait for them.
  m_services.loadInBackground();
  // Claude Desktop's folder is not ours: only the copies of its file that our writes left.
  (void)files::sweepTemporariesOf(MCPSetup::claudeDesktopFile(), Services::kLeftoverAge);
  if (m_instanceProblem) Log::write("single instance unavailable " + *m_instanceProblem);
  if (isWayland()) Log::write("wayland session: keys from the input devices, the paste through a virtual keyboard");
  return true;
}

int DesktopApplication::installSignalPipe() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
  }
  return g_signalPipe[0];
}

DesktopApplication::DesktopApplication(int& argc, char** argv, Claim claim)
    : m_instance(std::move(claim.instance)),
      m_instanceProblem(std::move(claim.problem)),
      m_application(qtArguments(argc), argv),
      m_platform(makePlatform(m_executor)),
      m_services(m_executor, servicesOptions(m_platform)),
      m_servicesStarted(startServices()),
      m_inserter(m_executor, *m_platform.clipboard, *m_platform.keySynth),
      m_setup(m_executor, *m_platform.audio, *m_platform.accessibility, m_services.settings(),
              [this](std::vector<std::vector<std::string>> candidates) {
                return m_platform.urls->openProgram(std::move(candidates));
              }),
      m_mainWindow(m_executor, m_services, m_platform),
      m_setupWindow(m_setup, [this]() -> WindowContext* { return &m_mainWindow.context(); }),
      m_signalNotifier(installSignalPipe(), QSocketNotifier::Read),
      m_hud(m_executor),
      m_trayMenu(TrayMenu::Hooks{
          [this] { return menuState(); }, [this](StatusMenu::Action what) { runAction(what); },
          [this](std::vector<MainModel::ShellItem> carried) { m_mainWindow.model().shellMenu.set(std::move(carried)); }}),
      m_delegate(m_platform, m_services, m_inserter, makeShell()),
      m_settingsWatch(*m_platform.fileWatcher, m_services.settings()),
      m_hotkey(m_executor, *m_platform.keys, [this] { return m_delegate.config().watchedKeys(); }),
      m_trustedKeys(m_executor, *m_platform.accessibility, m_hotkey),
      m_scope(m_executor) {
  MainModel& model = m_mainWindow.model();
  model.showSetup = [this] { m_setupWindow.show(); };
  m_setupWindow.onActivated = [this] { m_mainWindow.applicationBecameActive(); };

  m_mainWindow.onQuit = [this] { quit(); };
  m_setupWindow.onQuit = [this] { quit(); };
  QObject::connect(&m_application, &QGuiApplication::commitDataRequest, [this](QSessionManager&) { quit(); });
  QObject::connect(&m_signalNotifier, &QSocketNotifier::activated, [this] {
    char byte = 0;
    (void)!::read(g_signalPipe[0], &byte, 1);
    quit();
  });

  model.shellMenuOpening = [this] { m_trayMenu.rebuild(); };
  model.chooseShellItem = [this](std::size_t index) { m_trayMenu.chooseCarried(index); };
  // Opening the tray menu is coming to Vuro as much as activating one of its windows.
  QObject::connect(&m_trayMenu.menu(), &QMenu::aboutToShow, [this] { m_mainWindow.applicationBecameActive(); });
  // The menu offers New Note or Stop as the recorder changes, even while it is not reopened.
  m_recorderWatch = model.session().recorder().startedAt.subscribeChanges(
      [this](const auto&) { m_executor.post([this] { m_trayMenu.rebuild(); }); });
  m_trayMenu.setIcon(glyph(AppDelegate::Indicator::idle));

  // Without a tray host the window is the one way in: it opens at every launch.
  const bool trayAtLaunch = m_platform.trayHost->present.get();
  if (trayAtLaunch) {
    m_trayMenu.followTray(true);
  } else {
    Log::write("no tray host: the window carries the menu");
    m_trayMenu.rebuild();
  }
  m_setupWindow.setTrayPresent(m_platform.trayHost->present.get());
  m_setupWindow.setKeysSeen([keys = m_platform.keys.get()](HotkeyKey key) { return keys->canSee(key); });
  m_trayWatch = m_platform.trayHost->present.subscribeChanges([this](bool present) {
    m_trayMenu.followTray(present);
    m_setupWindow.setTrayPresent(present);
  });
  // A settings file that stops or starts loading shows in the menu without reopening it.
  m_settingsError = m_services.settings().subscribeErrorChanges(
      [this](const std::optional<std::string>&) { m_executor.post([this] { m_trayMenu.rebuild(); }); });

  m_hotkey.onPress = [this](HotkeyKey key) { m_delegate.pressed(key); };
  m_hotkey.onRelease = [this](HotkeyKey key) {
    m_delegate.released(key);
    m_trustedKeys.released();
  };
  m_hotkey.onOtherKey = [this] { m_delegate.otherKey(); };
  if (auto started = m_hotkey.start(); !started.ok()) Log::write("keys not watched " + started.failure().description());

  const Config& config = m_delegate.config();
  m_scope.spawn(prepareSpeech(&m_services.workers(), m_platform.speech.get(), &m_hud, config.locale, config.vocabulary));
  Log::write("launch speech=" + config.speech + " signed_in=" + (m_services.account().signedIn() ? "true" : "false"));
  // On the window's owner, so that a show while it is out asks nothing more.
  m_mainWindow.refreshAtLaunch();

  if (m_instance.fd() >= 0) {
    m_handOvers = std::make_unique<QSocketNotifier>(m_instance.fd(), QSocketNotifier::Read);
    QObject::connect(m_handOvers.get(), &QSocketNotifier::activated,
                     [this] { m_instance.acceptPending([this] { activate(); }); });
  }
  if (!trayAtLaunch) m_mainWindow.show();
  m_scope.spawn(showSetupWhenMissing(&m_setup, &m_setupWindow, &m_hud, m_platform.keys.get(), config.hotkey,
                                     trayAtLaunch));
}

DesktopApplication::~DesktopApplication() = default;

int DesktopApplication::run() {
  int status = m_application.exec();
  // The window outlives the menu it was handed.
  MainModel& model = m_mainWindow.model();
  model.shellMenuOpening = [] {};
  model.chooseShellItem = [](std::size_t) {};
  m_hotkey.stop();
  Log::write("quit");
  Log::flush();
  return status;
}

AppDelegate::Shell DesktopApplication::makeShell() {
  AppDelegate::Shell shell;
  shell.showListening = [this](bool locked, bool command) { m_hud.showListening(locked, command); };
  shell.setLevel = [this](float level) { m_hud.setLevel(level); };
  shell.showText = [this](std::string text, bool spinning) { m_hud.showText(std::move(text), spinning); };
  shell.flash = [this](std::string text, double seconds) { m_hud.flash(std::move(text), seconds); };
  shell.hide = [this] { m_hud.hide(); };
  shell.setIndicator = [this](AppDelegate::Indicator shown) { m_trayMenu.setIcon(glyph(shown)); };
  shell.showSetup = [this] { m_setupWindow.show(); };
  shell.permitted = [this] { return permitted(); };
  shell.changed = [this] { m_executor.post([this] { m_trayMenu.rebuild(); }); };
  return shell;
}

StatusMenu::State DesktopApplication::menuState() {
  StatusMenu::State state;
  state.permitted = permitted();
  state.configError = m_delegate.configError();
  state.noteRecording = m_mainWindow.model().session().recorder().isRecording();
  state.hasLastResult = m_delegate.hasLastResult();
  state.hasRetry = m_delegate.retryAudio().has_value();
  return state;
}

void DesktopApplication::runAction(StatusMenu::Action what) {
  MainModel& model = m_mainWindow.model();
  switch (what) {
    case StatusMenu::Action::openSetup: return m_setupWindow.show();
    case StatusMenu::Action::openMain: return m_mainWindow.show();
    case StatusMenu::Action::openSettings: return m_mainWindow.show(MainModel::Section::settings);
    case StatusMenu::Action::newNote:
      // A menu read while a start was under way still offers New Note: one note records.
      if (!model.session().recorder().noteID.get() && !model.session().isStarting()) model.newNote("", "");
      return m_mainWindow.show(MainModel::Section::notes);
    case StatusMenu::Action::stopNote: return m_mainWindow.stopNote(true);
    case StatusMenu::Action::copyLastText: return m_delegate.copyLastText();
    case StatusMenu::Action::retryLast: return m_delegate.retryLast();
    case StatusMenu::Action::quit: return quit();
    case StatusMenu::Action::none:
    case StatusMenu::Action::separator: return;
  }
}

bool DesktopApplication::permitted() {
  return m_platform.accessibility->trusted() && m_setup.microphone() == MicrophoneStatus::authorized;
}

// The one way out: menu, Ctrl+Q, signals and the end of the session all come here.
void DesktopApplication::quit() {
  if (m_quitting) return;
  m_quitting = true;
  beforeQuit([] { QCoreApplication::quit(); });
}

// A note that records is stopped and saved first, without a summary (the stop has its own bound).
void DesktopApplication::beforeQuit(std::function<void()> done) {
  if (!m_mainWindow.stopping() && !m_mainWindow.model().session().recorder().noteID.get()) return done();
  Log::write("quit waits for the note");
  m_mainWindow.stopNote(false, std::move(done));
}

void DesktopApplication::activate() {
  if (permitted()) {
    m_mainWindow.show();
  } else {
    m_setupWindow.show();
  }
}

}  // namespace vuro

extern "C" int vuro_desktop_main(int argc, char** argv) {
  // Before anything else: a copy already running is told to come forward, and this one ends.
  vuro::DesktopApplication::Claim claim = vuro::DesktopApplication::claimInstance();
  if (claim.handedOver) return 0;
  vuro::DesktopApplication application(argc, argv, std::move(claim));
  return application.run();
}

// vuro_setup_pages: the vocabulary page, the sign-in panel or the setup view in a window of
// its own, over the services of the home in force ($HOME) with a stand-in service of its own
// as the server (a sign-in of "ann@example.com" answers on the second poll), for the
// accessibility tests; with --out it draws the page to a PNG instead.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <filesystem>

#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "platform/fake/FakePlatform.h"
#include "platform/qt/QtExecutor.h"
#include "tests/support/StandInService.h"
#include "tests/support/TestServices.h"
#include "tests/ui/PageShow.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/model/SetupModel.h"
#include "ui/render/PageRenderer.h"
#include "ui/setup/SetupContext.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

using vuro::testing::show::say;

int main(int argc, char** argv) {
  using namespace vuro;
  const bool show = testing::show::shownUnlessOut(argc, argv);
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  QCommandLineOption page("page", "dictionary, signin or setup.", "name", "dictionary");
  QCommandLineOption out("out", "The PNG to write instead of showing the page.", "file");
  parser.addOptions({page, out});
  parser.process(app);
  const QString name = parser.value(page);
  const QString type = name == "dictionary" ? "DictionaryView" : name == "signin" ? "SignInPanel" : name == "setup" ? "SetupView" : "";
  if (type.isEmpty()) {
    std::fprintf(stderr, "vuro_setup_pages: --page dictionary, signin or setup\n");
    return 2;
  }
  ui::configureApplication();
  std::filesystem::create_directories(paths::logFolder());

  testing::StandInService service;
  service.scriptSignIn("ann@example.com", "token-1", 1, 1);
  service.script("auth/sign-out", testing::StandInService::Reply::json(200, "{}"));
  // The home's own settings stay; only the server is this one.
  {
    auto loaded = Config::load();
    Config config = loaded.ok() ? loaded.value() : Config();
    config.serverURL = service.baseURL();
    if (!config.write()) return 1;
  }
  int status = 0;
  {
    QtExecutor executor;
    Services services(executor, testing::testServices());
    services.load();
    FakePlatform fake = makeFakePlatform(executor);
    CalendarSource source(fake.calendar(), nullptr);
    testing::show::SilentReminders center;
    Meetings meetings(executor, source, center, *fake.platform.urls, &Date::now);
    MainModel model({executor, services.workers(), services.notes(), services.clients(), fake.audio(), fake.speech(),
                     meetings});
    DisplayFormats formats("en_US", "UTC");
    WindowContext context({services, fake.platform, model, formats, [](const QString&) {}});
    // The setup view with the microphone switched off and Accessibility granted.
    fake.audio().devicesAnswer.access = AudioAccess::notAllowed;
    fake.accessibility().isTrusted = true;
    SetupModel setup(executor, fake.audio(), fake.accessibility(), services.settings(), [](std::vector<std::vector<std::string>>) {
      say("opened");
      return Result<void>();
    });
    SetupContext setupContext(setup);

    PageRenderer renderer;
    QString error;
    QVariantMap properties{{"window", QVariant::fromValue(&context)}};
    if (type == "SetupView") properties["setup"] = QVariant::fromValue(&setupContext);
    const QSize size = type == "SetupView" ? QSize(540, 760) : type == "SignInPanel" ? QSize(460, 200) : QSize(730, 680);
    if (!renderer.load(type, properties, size, &error)) {
      std::fprintf(stderr, "vuro_setup_pages: %s\n", qPrintable(error));
      status = 1;
    } else if (show) {
      status = testing::show::showInWindow(app, renderer);
    } else {
      // The sound server's answer first.
      QEventLoop settle;
      QTimer::singleShot(100, &settle, &QEventLoop::quit);
      settle.exec();
      QImage image = renderer.grab();
      if (image.isNull() || !image.save(parser.value(out), "PNG")) status = 1;
    }
    if (!testing::show::reportWarnings(renderer, "vuro_setup_pages")) status = 1;
    renderer.unload();
  }
  Log::flush();
  return status;
}

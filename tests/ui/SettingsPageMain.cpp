// vuro_settings_page: the settings page over the program's real services and this desktop's
// facilities, for the accessibility test: the home, the autostart folders and the calendar
// service are the environment's. With --out it renders the page to a PNG instead. It prints
// what the page asks of its owner ("shown", "copied <text>", "setup requested").
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

#include "app/Startup.h"
#include "core/Services.h"
#include "core/async/WorkerPool.h"
#include "notes/CalendarSource.h"
#include "notes/Meetings.h"
#include "notes/ReminderCenter.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/qt/QtExecutor.h"
#include "tests/ui/PageShow.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"
#include "ui/render/PageRenderer.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

using vuro::testing::show::say;

int main(int argc, char** argv) {
  const bool show = vuro::testing::show::shownUnlessOut(argc, argv);
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Shows the settings page over this desktop's services.");
  parser.addHelpOption();
  QCommandLineOption out("out", "Render to this PNG instead of showing the page.", "file");
  QCommandLineOption width("width", "Width in pixels.", "px", "730");
  QCommandLineOption height("height", "Height in pixels.", "px", "680");
  parser.addOptions({out, width, height});
  parser.process(app);
  vuro::ui::configureApplication();

  vuro::QtExecutor executor;
  vuro::Platform platform = vuro::makeLinuxPlatform(executor);
  vuro::Services services(executor, vuro::servicesOptions(platform));
  services.load();
  vuro::CalendarSource source(*platform.calendar, &services.workers());
  vuro::testing::show::SilentReminders reminders;
  vuro::Meetings meetings(executor, source, reminders, *platform.urls, &vuro::Date::now);
  vuro::MainModel model(vuro::MainModel::Parts{executor, services.workers(), services.notes(), services.clients(),
                                               *platform.audio, *platform.speech, meetings});
  model.showSetup = [] { say("setup requested"); };
  vuro::DisplayFormats formats;
  vuro::WindowContext window(
      vuro::WindowContext::Parts{services, platform, model, formats, &vuro::testing::show::sayCopied});
  int status = 0;
  {
    vuro::PageRenderer renderer;
    QString error;
    const QSize size(parser.value(width).toInt(), parser.value(height).toInt());
    if (!renderer.load("SettingsView", {{"window", QVariant::fromValue(&window)}}, size, &error)) {
      std::fprintf(stderr, "vuro_settings_page: %s\n", qPrintable(error));
      return 1;
    }
    if (show) {
      status = vuro::testing::show::showInWindow(app, renderer);
    } else {
      QImage image = renderer.grab();
      if (image.isNull() || !image.save(parser.value(out), "PNG")) status = 1;
    }
    if (!vuro::testing::show::reportWarnings(renderer, "vuro_settings_page")) status = 1;
  }
  return status;
}

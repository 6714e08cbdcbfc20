#include "tests/ui/QtTestApp.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <mutex>

#include "ui/kit/UiSetup.h"

Q_IMPORT_QML_PLUGIN(Vuro_UiPlugin)

namespace vuro::testing {
namespace {

QStringList& collected() {
  static QStringList list;
  return list;
}
QtMessageHandler& previous() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Environment notes that say nothing about our code.
  if (text.startsWith(u"QStandardPaths:")) return;
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) collected() << text;
  if (previous()) previous()(type, context, text);
}

}  // namespace

QGuiApplication& qtApp() {
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    static int argc = 1;
    static char name[] = "vuro_ui_tests";
    static char* argv[] = {name, nullptr};
    auto* created = new QGuiApplication(argc, argv);
    ui::configureApplication();
    return created;
  }();
  return *app;
}

QtWarnings::QtWarnings() {
  collected().clear();
  previous() = qInstallMessageHandler(&collect);
}

QtWarnings::~QtWarnings() { qInstallMessageHandler(previous()); }

const QStringList& QtWarnings::list() const { return collected(); }

}  // namespace vuro::testing

// fontconfig keeps a pattern cache for the life of the process; under the leak checker it
// reads as a leak at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

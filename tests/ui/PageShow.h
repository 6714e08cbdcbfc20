#pragma once
#include <QGuiApplication>
#include <QQuickWindow>
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "notes/ReminderCenter.h"
#include "ui/render/PageRenderer.h"

// What the small programs that show one page for an AT-SPI test share: the lines they print
// for the test's driver, and the page's window.
namespace vuro::testing::show {

// Before the application is made: software rendering, and offscreen when --out asks for a PNG
// instead of the window. True when the page is to be shown.
inline bool shownUnlessOut(int argc, char** argv) {
  bool show = true;
  for (int i = 1; i < argc; ++i) show = show && std::string_view(argv[i]) != "--out";
  if (!show) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  return show;
}

// One line to the driver, at once (it reads standard output through a pipe).
inline void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A window's copy: the driver reads "copied <text>".
inline void sayCopied(const QString& text) { say("copied " + text.toStdString()); }

// The tests look at the pages, not at notifications.
class SilentReminders final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder>) override { co_return true; }
};

// Shows the loaded page in its window titled "Vuro" (the driver finds it by that name), says
// "shown" and runs until the window is closed or the application quits.
inline int showInWindow(QGuiApplication& app, PageRenderer& renderer) {
  renderer.window()->setTitle("Vuro");
  QObject::connect(renderer.window(), &QWindow::visibleChanged, &app, [&app](bool visible) {
    if (!visible) app.quit();
  });
  say("shown");
  return app.exec();
}

// Prints each QML warning of the page under the program's name; true when there was none.
inline bool reportWarnings(const PageRenderer& renderer, const char* program) {
  for (const auto& w : renderer.warnings()) std::fprintf(stderr, "%s: %s\n", program, qPrintable(w));
  return renderer.warnings().isEmpty();
}

}  // namespace vuro::testing::show

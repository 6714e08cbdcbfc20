#pragma once
#include <QStringList>

class QGuiApplication;

namespace vuro::testing {

// The process's one QGuiApplication, offscreen, configured like the program's windows.
QGuiApplication& qtApp();

// Collects every Qt warning (QML's included) while it lives; tests assert it stays empty.
class QtWarnings {
 public:
  QtWarnings();
  ~QtWarnings();
  QtWarnings(const QtWarnings&) = delete;
  QtWarnings& operator=(const QtWarnings&) = delete;
  const QStringList& list() const;
};

}  // namespace vuro::testing

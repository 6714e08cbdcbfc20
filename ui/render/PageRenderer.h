#pragma once
#include <QImage>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace vuro {

// Shows one page of Vuro.Ui alone in a window of a given size and grabs what it draws, for
// the render command and the view tests. Every QML warning is kept, none goes to stderr.
class PageRenderer {
 public:
  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  QQmlEngine& engine() { return m_engine; }
  // Builds the type (e.g. "HomeView") with its required properties; false and a reason
  // in `error` when it cannot be built.
  bool load(const QString& type, const QVariantMap& properties, QSize size, QString* error = nullptr);
  // Destroys the page (before what it shows goes away).
  void unload();
  // Waits for the next frame (at most `timeoutMs`) and returns the window's pixels.
  QImage grab(int timeoutMs = 5000);

  QQuickWindow* window() const { return m_window.get(); }
  QQuickItem* page() const { return m_page; }
  const QStringList& warnings() const { return m_warnings; }

 private:
  QQmlEngine m_engine;
  std::unique_ptr<QQuickWindow> m_window;
  QQuickItem* m_page = nullptr;
  QStringList m_warnings;
};

}  // namespace vuro

#include "app/desktop/Windows.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace vuro {
namespace {

// A window that tells its owner when it closes; it is hidden, never destroyed.
class OwnedWindow final : public QWidget {
 public:
  std::function<void()> onClose = [] {};

 protected:
  void closeEvent(QCloseEvent* event) override {
    onClose();
    QWidget::closeEvent(event);
  }
};

std::unique_ptr<QWidget> build(int width, int height, const std::function<void()>& quit,
                               std::function<void()> closed) {
  auto window = std::make_unique<OwnedWindow>();
  window->setWindowTitle("Vuro");
  window->resize(width, height);
  window->onClose = std::move(closed);
  auto* shortcut = new QShortcut(QKeySequence::Quit, window.get());
  QObject::connect(shortcut, &QShortcut::activated, [quit] { quit(); });
  return window;
}

void bringForward(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

MainWindow::MainWindow() = default;
MainWindow::~MainWindow() = default;

void MainWindow::show(std::optional<Section> section) {
  if (section) m_section = section;
  if (!m_window) m_window = build(1000, 700, [this] { onQuit(); }, [] {});
  bringForward(*m_window);
}

SetupWindow::SetupWindow(std::function<void()> startWatching, std::function<void()> stopWatching)
    : m_startWatching(std::move(startWatching)), m_stopWatching(std::move(stopWatching)) {}

SetupWindow::~SetupWindow() = default;

void SetupWindow::show() {
  if (!m_window) m_window = build(540, 480, [this] { onQuit(); }, [this] { m_stopWatching(); });
  m_startWatching();
  bringForward(*m_window);
}

}  // namespace vuro

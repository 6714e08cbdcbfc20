#include "app/desktop/WindowFrame.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace vuro {
namespace {

class OwnedWindow final : public QWidget {
 public:
  std::function<void()> onClose = [] {};

 protected:
  void closeEvent(QCloseEvent* event) override {
    onClose();
    QWidget::closeEvent(event);
  }
};

}  // namespace

std::unique_ptr<QWidget> makeOwnedWindow(int width, int height, std::function<void()> quit,
                                         std::function<void()> closed) {
  auto window = std::make_unique<OwnedWindow>();
  window->setWindowTitle("Vuro");
  window->resize(width, height);
  window->onClose = std::move(closed);
  auto* shortcut = new QShortcut(QKeySequence::Quit, window.get());
  QObject::connect(shortcut, &QShortcut::activated, [quit = std::move(quit)] { quit(); });
  return window;
}

void bringForward(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace vuro

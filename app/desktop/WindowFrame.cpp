#include "app/desktop/WindowFrame.h"

#include <QCloseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <cmath>

#include "core/Files.h"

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

// Far beyond any screen: a file that says more is not one we wrote.
constexpr int kLimit = 100000;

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

namespace windowFrame {

std::optional<QRect> read(const std::filesystem::path& file) {
  auto bytes = files::readRegularFile(file, 4096);
  if (!bytes.ok()) return std::nullopt;
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes.value()), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  QJsonObject object = document.object();
  int values[4] = {};
  const char* keys[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    QJsonValue value = object.value(QLatin1String(keys[i]));
    if (!value.isDouble()) return std::nullopt;
    double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) > kLimit || number != std::floor(number)) return std::nullopt;
    values[i] = static_cast<int>(number);
  }
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return QRect(values[0], values[1], values[2], values[3]);
}

Result<void> write(const std::filesystem::path& file, QRect frame) {
  QJsonObject object{{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}};
  return files::writeAtomically(file, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

std::optional<QRect> placed(std::optional<QRect> stored, const std::vector<QRect>& screens, QSize minimum) {
  if (!stored) return std::nullopt;
  QRect frame(stored->topLeft(), stored->size().expandedTo(minimum));
  // The title bar's strip must be reachable, at least 40 by 20 of it.
  QRect strip(frame.x(), frame.y(), frame.width(), 20);
  for (const QRect& screen : screens) {
    QRect seen = screen.intersected(strip);
    if (seen.width() >= 40 && seen.height() >= 20) return frame;
  }
  return std::nullopt;
}

}  // namespace windowFrame
}  // namespace vuro

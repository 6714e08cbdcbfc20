#include "platform/linux/ClipboardQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vuro {

ClipboardQt::ClipboardQt() : m_context(std::make_unique<QObject>()) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, m_context.get(), [this](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) ++m_count;
  });
}

ClipboardQt::~ClipboardQt() = default;

ClipboardContent ClipboardQt::read() {
  ClipboardContent content;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data) return content;
  for (const QString& format : data->formats()) {
    QByteArray bytes = data->data(format);
    // Data that could not be read comes back empty; such a format is left out.
    if (bytes.isEmpty()) continue;
    content.formats.emplace_back(format.toStdString(), bytes.toStdString());
  }
  return content;
}

Result<void> ClipboardQt::write(ClipboardContent content) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : content.formats) {
    if (type == "text/plain") {
      // Offered under every text target (UTF8_STRING, STRING, TEXT) as well.
      data->setText(QString::fromStdString(bytes));
    } else {
      data->setData(QString::fromStdString(type), QByteArray::fromStdString(bytes));
    }
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(data, QClipboard::Clipboard);
  if (!clipboard->ownsClipboard()) return Failure::system("the desktop did not hand the clipboard over");
  return {};
}

void ClipboardQt::clear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

}  // namespace vuro

#include "platform/qt/ClipboardQt.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>

namespace vuro {

namespace {

// Whether this process owns the X clipboard, asked of the server. Qt's own answer says yes
// even when the server refused the ownership (Qt asked with a time stamp older than the
// current owner's). Not on X11: Qt's answer is all there is.
bool ownsOnServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return QGuiApplication::clipboard()->ownsClipboard();
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 9, "CLIPBOARD"), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  std::free(atom);
  if (!owner) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  // Windows this connection made carry its resource id base.
  bool ours = owner->owner != XCB_NONE && (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
  std::free(owner);
  return ours;
}

// What X offers besides the owner's data: the selection protocol's own targets, and the
// old text encodings, which Qt derives again from the text when the content is written back.
// Reading them would cost a round trip to the owner each and restoring them would be wrong.
bool isProtocolTarget(const QString& format, bool hasText) {
  static const QStringList protocol{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
                                    "INSERT_SELECTION", "INSERT_PROPERTY"};
  static const QStringList legacyText{"COMPOUND_TEXT", "STRING", "TEXT", "UTF8_STRING"};
  return protocol.contains(format) || (hasText && legacyText.contains(format));
}

}  // namespace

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
  const QStringList formats = data->formats();
  const bool hasText = formats.contains("text/plain");
  for (const QString& format : formats) {
    if (isProtocolTarget(format, hasText)) continue;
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
  if (!ownsOnServer()) return Failure::system("the desktop did not hand the clipboard over");
  return {};
}

void ClipboardQt::clear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

}  // namespace vuro

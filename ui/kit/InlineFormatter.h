#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vuro {

// Service-written Markdown, inline syntax only (emphasis, strong, code, strikethrough, links),
// turned into rich text that this class writes itself: every character of the input is
// escaped, so no tag, image or style from the text reaches the renderer; links are kept only
// for http, https and mailto. Block syntax and all white space stay as written.
class InlineFormatter : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Inline)
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Rich text for a TextEdit or Text with the RichText format.
  static QString formatted(const QString& markdown);
  // The schemes a formatted link may open.
  static bool isOpenableLink(const QString& url);

  Q_INVOKABLE QString format(const QString& markdown) const { return formatted(markdown); }
  Q_INVOKABLE bool openable(const QString& url) const { return isOpenableLink(url); }
};

}  // namespace vuro

#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

namespace vuro {

// Extra space between the lines of a TextEdit (or TextArea), in px: Qt 6.4's text items have
// no line height of their own, but their document's block format does. Every block gets it,
// also those a new text or the user's typing adds.
//
//   TextEdit { id: edit; TextLineSpacing { target: edit; spacing: 4 } }
class TextLineSpacing : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

 public:
  explicit TextLineSpacing(QObject* parent = nullptr);
  ~TextLineSpacing() override;

  QQuickItem* target() const { return m_target; }
  void setTarget(QQuickItem* target);
  qreal spacing() const { return m_spacing; }
  void setSpacing(qreal spacing);

 Q_SIGNALS:
  void targetChanged();
  void spacingChanged();

 private:
  void follow();
  void apply();

  QPointer<QQuickItem> m_target;
  QPointer<QTextDocument> m_document;
  QMetaObject::Connection m_changes;
  qreal m_spacing = 0;
};

}  // namespace vuro

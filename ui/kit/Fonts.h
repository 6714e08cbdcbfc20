#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vuro {

// Font families: Inter for text, Quicksand for the rounded titles, DejaVu Sans where digits
// must line up (its digits are all one width; Qt 6.4 cannot ask a font for tabular digits).
class Fonts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString text READ text CONSTANT)
  Q_PROPERTY(QString rounded READ rounded CONSTANT)
  Q_PROPERTY(QString digits READ digits CONSTANT)

 public:
  using QObject::QObject;

  static QString text() { return QStringLiteral("Inter"); }
  static QString rounded() { return QStringLiteral("Quicksand"); }
  static QString digits() { return QStringLiteral("DejaVu Sans"); }
};

}  // namespace vuro

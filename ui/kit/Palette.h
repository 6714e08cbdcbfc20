#pragma once
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vuro {

// The ten colours every window draws with (sRGB, opaque), for QML and for C++ alike.
class Palette : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor paper READ paper CONSTANT)
  Q_PROPERTY(QColor panel READ panel CONSTANT)
  Q_PROPERTY(QColor card READ card CONSTANT)
  Q_PROPERTY(QColor ink READ ink CONSTANT)
  Q_PROPERTY(QColor muted READ muted CONSTANT)
  Q_PROPERTY(QColor line READ line CONSTANT)
  Q_PROPERTY(QColor selection READ selection CONSTANT)
  Q_PROPERTY(QColor ok READ ok CONSTANT)
  Q_PROPERTY(QColor record READ record CONSTANT)
  Q_PROPERTY(QColor error READ error CONSTANT)

 public:
  using QObject::QObject;

  static QColor paper() { return QColor(242, 241, 237); }
  static QColor panel() { return QColor(252, 252, 250); }
  static QColor card() { return QColor(245, 244, 240); }
  static QColor ink() { return QColor(30, 29, 27); }
  static QColor muted() { return QColor(110, 107, 101); }
  static QColor line() { return QColor(228, 226, 220); }
  static QColor selection() { return QColor(230, 228, 222); }
  static QColor ok() { return QColor(31, 122, 92); }
  static QColor record() { return QColor(242, 85, 44); }
  static QColor error() { return QColor(192, 57, 43); }
};

}  // namespace vuro

#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vuro {

// A bundled symbolic icon drawn in one colour: the SVG's fill is replaced before it is drawn,
// so symbols follow the palette without graphical effects or a texture cache.
class Symbol : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit Symbol(QQuickItem* parent = nullptr);

  QString name() const { return m_name; }
  void setName(const QString& name);
  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  void paint(QPainter* painter) override;

  // The SVG of a bundled symbol in `color`; empty for a name we do not bundle.
  static QByteArray coloured(const QString& name, const QColor& color);

 Q_SIGNALS:
  void nameChanged();
  void colorChanged();

 private:
  void reload();

  QString m_name;
  QColor m_color = Qt::black;
  QByteArray m_svg;
};

}  // namespace vuro

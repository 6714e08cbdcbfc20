#include "dictation/ui/Glyph.h"

#include <QPainter>
#include <QPixmap>

namespace vuro {

QPainterPath Glyph::path() {
  // Drawn with the origin at the bottom left, so every rectangle is flipped to Qt's top left.
  auto flipped = [](double x, double y, double w, double h) { return QRectF(x, 18 - y - h, w, h); };
  QPainterPath shape;
  shape.setFillRule(Qt::OddEvenFill);
  shape.addRoundedRect(flipped(2, 2, 14, 14), 4, 4);
  shape.addRoundedRect(flipped(4.5, 6.5, 2, 5), 1, 1);
  shape.addRoundedRect(flipped(8, 4.5, 2, 9), 1, 1);
  shape.addRoundedRect(flipped(11.5, 6, 2, 6), 1, 1);
  return shape;
}

QIcon Glyph::menuBar(QColor colour) {
  QIcon icon;
  for (int scale : {1, 2, 3}) {
    QPixmap pixmap(18 * scale, 18 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.fillPath(path(), colour);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace vuro

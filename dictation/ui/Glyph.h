#pragma once
#include <QColor>
#include <QIcon>
#include <QPainterPath>

namespace vuro {

// The program's symbol: a rounded square with three bars cut out of it.
class Glyph {
 public:
  // The shape in an 18 x 18 box, origin at the top left.
  static QPainterPath path();
  // The tray's icon in the given colour (the desktop's trays do not tint for us).
  static QIcon menuBar(QColor colour);
};

}  // namespace vuro

#pragma once
#include <QQuickImageProvider>

namespace vuro {

// image://symbol/<name>/<rrggbb>: a bundled symbolic SVG with its fill set to one colour,
// drawn at the size asked, so symbols follow the palette without graphical effects.
class SymbolProvider : public QQuickImageProvider {
 public:
  SymbolProvider();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace vuro

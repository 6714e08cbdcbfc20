#include "ui/settings/SymbolProvider.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace vuro {

SymbolProvider::SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(16, 16);
  if (size) *size = target;
  QImage image(target, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);

  const QString name = id.section(u'/', 0, 0);
  const QString colour = id.section(u'/', 1, 1);
  static const QRegularExpression safeName(QStringLiteral("^[a-z0-9-]+$"));
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{6}$"));
  if (!safeName.match(name).hasMatch() || !hex.match(colour).hasMatch()) return image;

  QFile file(QStringLiteral(":/vuro/symbols/%1-symbolic.svg").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return image;
  QString svg = QString::fromUtf8(file.readAll());
  static const QRegularExpression fill(QStringLiteral("fill=\"#[0-9a-fA-F]{6}\""));
  svg.replace(fill, QStringLiteral("fill=\"#%1\"").arg(colour));

  QSvgRenderer renderer(svg.toUtf8());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
  return image;
}

}  // namespace vuro

#include "ui/kit/Symbol.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace vuro {

Symbol::Symbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitSize(16, 16);
  setAntialiasing(true);
}

void Symbol::setName(const QString& name) {
  if (m_name == name) return;
  m_name = name;
  reload();
  Q_EMIT nameChanged();
}

void Symbol::setColor(const QColor& color) {
  if (m_color == color) return;
  m_color = color;
  reload();
  Q_EMIT colorChanged();
}

QByteArray Symbol::coloured(const QString& name, const QColor& color) {
  static const QRegularExpression safeName(QStringLiteral("^[a-z0-9-]+$"));
  if (!safeName.match(name).hasMatch()) return {};
  QFile file(QStringLiteral(":/vuro/symbols/%1-symbolic.svg").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString svg = QString::fromUtf8(file.readAll());
  static const QRegularExpression fill(QStringLiteral("fill=\"#[0-9a-fA-F]{6}\""));
  svg.replace(fill, QStringLiteral("fill=\"%1\"").arg(color.name(QColor::HexRgb)));
  return svg.toUtf8();
}

void Symbol::reload() {
  m_svg = coloured(m_name, m_color);
  update();
}

void Symbol::paint(QPainter* painter) {
  if (m_svg.isEmpty()) return;
  QSvgRenderer renderer(m_svg);
  painter->setRenderHint(QPainter::Antialiasing);
  renderer.render(painter, QRectF(0, 0, width(), height()));
}

}  // namespace vuro

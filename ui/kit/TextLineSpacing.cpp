#include "ui/kit/TextLineSpacing.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace vuro {
namespace {

bool same(qreal a, qreal b) { return std::abs(a - b) < 0.001; }

}  // namespace

TextLineSpacing::TextLineSpacing(QObject* parent) : QObject(parent) {}

TextLineSpacing::~TextLineSpacing() = default;

void TextLineSpacing::setTarget(QQuickItem* target) {
  if (m_target == target) return;
  m_target = target;
  follow();
  Q_EMIT targetChanged();
}

void TextLineSpacing::setSpacing(qreal spacing) {
  if (same(m_spacing, spacing)) return;
  m_spacing = spacing;
  apply();
  Q_EMIT spacingChanged();
}

void TextLineSpacing::follow() {
  QObject::disconnect(m_changes);
  m_document = nullptr;
  auto* wrapper = m_target ? m_target->property("textDocument").value<QQuickTextDocument*>() : nullptr;
  if (!wrapper) return;
  m_document = wrapper->textDocument();
  if (!m_document) return;
  // After the edit is through (contentsChanged comes last): a format set then is one more
  // edit of its own, laid out before the item is drawn, so the item never shows a text
  // without its spacing and a list's heights are right at once.
  m_changes = connect(m_document, &QTextDocument::contentsChanged, this, &TextLineSpacing::apply);
  apply();
}

void TextLineSpacing::apply() {
  // Not an empty document: its one block takes the format with the first text, and a format
  // change reads as a text change to the item (an editor that saves on every change would
  // write its empty text over what is about to be loaded into it).
  if (!m_document || m_document->isEmpty()) return;
  bool missing = false;
  for (QTextBlock b = m_document->begin(); b.isValid() && !missing; b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    missing = f.lineHeightType() != QTextBlockFormat::LineDistanceHeight || !same(f.lineHeight(), m_spacing);
  }
  if (!missing) return;
  QTextBlockFormat format;
  format.setLineHeight(m_spacing, QTextBlockFormat::LineDistanceHeight);
  QTextCursor cursor(m_document);
  // Part of the edit that made the new block, so an undo takes both back together.
  cursor.joinPreviousEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
  cursor.endEditBlock();
}

}  // namespace vuro

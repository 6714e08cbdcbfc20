#pragma once
#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "tests/ui/QtTestApp.h"
#include "ui/render/PageRenderer.h"

// What the offscreen page tests share: searching a rendered page's item tree, reading what it
// shows and where, pressing as a screen reader does, and a page rendered with no warning.
namespace vuro::testing::view {

// Every item from `item` down, the list's delegates included (they are items of its content,
// not QObject children of the page).
inline void walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
  visit(item);
  for (QQuickItem* child : item->childItems()) walk(child, visit);
}

// On screen: the item and every item above it visible.
inline bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible()) return false;
  return true;
}

// The shown items under `root` with that objectName.
inline std::vector<QQuickItem*> named(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> out;
  walk(root, [&](QQuickItem* i) {
    if (i->objectName() == name && shown(i)) out.push_back(i);
  });
  return out;
}

// The first item under `root` with that objectName, shown or not.
inline QQuickItem* first(QQuickItem* root, const QString& name) {
  QQuickItem* found = nullptr;
  walk(root, [&](QQuickItem* i) {
    if (!found && i->objectName() == name) found = i;
  });
  return found;
}

// The non-empty `text` of every shown item, in tree order.
inline QStringList shownTexts(QQuickItem* root) {
  QStringList out;
  walk(root, [&](QQuickItem* i) {
    QVariant text = i->property("text");
    if (shown(i) && text.isValid() && !text.toString().isEmpty()) out << text.toString();
  });
  return out;
}

inline QRect sceneRect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
}

// The one shown item under `root` of that objectName (a failure if there are none or several).
inline QQuickItem* one(QQuickItem* root, const QString& name) {
  auto items = named(root, name);
  EXPECT_EQ(items.size(), 1u) << name.toStdString();
  return items.empty() ? nullptr : items.front();
}

// The size a control's content is drawn in (a 16 px spinner keeping the style's 6 px padding
// has 4 px left: nothing shows).
inline QSizeF contentSize(QQuickItem* control) {
  auto* content = control ? control->property("contentItem").value<QQuickItem*>() : nullptr;
  return content ? content->size() : QSizeF();
}

// The press action of the item's accessible interface.
inline void press(QQuickItem* item) {
  ASSERT_TRUE(item);
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(item);
  ASSERT_TRUE(a11y && a11y->actionInterface());
  a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A page's renderer, its last grab and the Qt warnings meanwhile; a fixture derives from it
// after its own services (so the page goes first) and calls expectNoWarnings in TearDown.
class RenderedPage {
 protected:
  QQuickItem* one(const QString& name) { return view::one(renderer.page(), name); }
  QColor pixel(int x, int y) const { return image.pixelColor(x, y); }
  void expectNoWarnings() {
    EXPECT_EQ(renderer.warnings(), QStringList());
    EXPECT_EQ(warnings.list(), QStringList());
  }

  QtWarnings warnings;
  PageRenderer renderer;
  QString error;
  QImage image;
};

}  // namespace vuro::testing::view

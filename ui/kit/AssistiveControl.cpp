#include "ui/kit/AssistiveControl.h"

#include <QQuickWindow>

namespace vuro {
namespace {

// The view's `Accessible` attached object of an item: a child QObject of it, made when the
// view first names one of its properties.
QObject* accessibleOf(QQuickItem* item) {
  if (!item) return nullptr;
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child;
  return nullptr;
}

QAccessibleInterface* describe(const QString&, QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item || !item->property("assistiveRole").isValid()) return nullptr;
  return new AssistiveControl(item);
}

// Tells a listening screen reader when the control is enabled or disabled.
void watch(QQuickItem* item) {
  QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
  });
}

}  // namespace

AssistiveControl::AssistiveControl(QQuickItem* item) : QAccessibleObject(item), m_item(item) { watch(item); }

void AssistiveControl::install() {
  static const bool installed = [] {
    QAccessible::installFactory(describe);
    return true;
  }();
  (void)installed;
}

bool AssistiveControl::isValid() const { return m_item != nullptr; }

QWindow* AssistiveControl::window() const { return m_item ? m_item->window() : nullptr; }

QRect AssistiveControl::rect() const {
  if (!m_item || !m_item->window()) return {};
  const QRectF scene = m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
  return QRect(m_item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The nearest item above that the view made accessible, or the window at the top.
QAccessibleInterface* AssistiveControl::parent() const {
  if (!m_item) return nullptr;
  QQuickWindow* window = m_item->window();
  QQuickItem* root = window ? window->contentItem() : nullptr;
  for (QQuickItem* up = m_item->parentItem(); up; up = up->parentItem()) {
    if (up == root || !up->parentItem()) break;
    if (accessibleOf(up)) return QAccessible::queryAccessibleInterface(up);
  }
  return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QObject* AssistiveControl::attached() const { return accessibleOf(m_item); }

QString AssistiveControl::text(QAccessible::Text t) const {
  QObject* a = attached();
  if (!a) return {};
  if (t == QAccessible::Name) return a->property("name").toString();
  if (t == QAccessible::Description) return a->property("description").toString();
  return {};
}

QAccessible::Role AssistiveControl::role() const {
  return m_item ? static_cast<QAccessible::Role>(m_item->property("assistiveRole").toInt()) : QAccessible::NoRole;
}

QAccessible::State AssistiveControl::state() const {
  QAccessible::State s;
  if (!m_item) return s;
  s.disabled = !m_item->isEnabled();
  s.focusable = true;
  s.focused = m_item->hasActiveFocus();
  s.invisible = !m_item->window() || !m_item->window()->isVisible() || !m_item->isVisible() ||
                qFuzzyIsNull(m_item->opacity());
  const QVariant checked = m_item->property("assistiveChecked");
  if (checked.isValid() && !checked.isNull()) {
    s.checkable = true;
    s.checked = checked.toBool();
  }
  const QVariant selected = m_item->property("assistiveSelected");
  if (selected.isValid() && !selected.isNull()) {
    s.selectable = true;
    s.selected = selected.toBool();
  }
  if (QObject* a = attached()) {
    // What the view says through `Accessible` and the controls leave alone stays as it said.
    s.pressed = a->property("pressed").toBool();
    if (a->property("selected").toBool()) s.selectable = s.selected = true;
  }
  return s;
}

void* AssistiveControl::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return QAccessibleObject::interface_cast(type);
}

QStringList AssistiveControl::actionNames() const { return {pressAction()}; }

void AssistiveControl::doAction(const QString& action) {
  // The view's own handler decides; it runs nothing while the control is disabled.
  if (action == pressAction())
    if (QObject* a = attached()) QMetaObject::invokeMethod(a, "pressAction");
}

}  // namespace vuro

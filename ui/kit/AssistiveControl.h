#pragma once
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

namespace vuro {

// What assistive technologies are told about our controls. Qt 6.4 tells them too little: every
// Qt Quick button reads as an enabled push button, whatever role, checked state or enabling
// the view gives it (the controls set their own role and checked state when accessibility
// starts, over the view's). A control that declares `assistiveRole` (an Accessible role) is
// described here instead, from the item itself: enabled or not, its role, and checked or
// selected where it declares `assistiveChecked` or `assistiveSelected`. Its name, description
// and Press stay the view's `Accessible` ones.
//
//   T.AbstractButton { property int assistiveRole: Accessible.PageTab
//                      property var assistiveSelected: selected ... }
class AssistiveControl final : public QAccessibleObject, public QAccessibleActionInterface {
 public:
  explicit AssistiveControl(QQuickItem* item);

  // Installs the factory that describes such controls; once per process, before any window.
  static void install();

  bool isValid() const override;
  QWindow* window() const override;
  QRect rect() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override;
  void doAction(const QString& action) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QQuickItem* item() const { return m_item; }
  QObject* attached() const;

  QPointer<QQuickItem> m_item;
};

}  // namespace vuro

#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The History section's count and its clearing after a confirmation.
class HistorySettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY countChanged)

 public:
  explicit HistorySettingsModel(QObject* parent = nullptr);
  ~HistorySettingsModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  int count() const { return m_count; }
  // Plain integers, never grouped.
  QString countText() const;
  QString confirmText() const;

  Q_INVOKABLE void clear();

 Q_SIGNALS:
  void windowChanged();
  void countChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void readCount();

  WindowBinding m_window;
  int m_count = 0;
  Subscription m_history;
};

}  // namespace vuro

#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"
#include "ui/main/HomeContext.h"

namespace vuro {

// The main view's state: which page the selected section shows, and what the Home page is
// handed (fed from the model's settings and the account). Made by the view itself.
class MainViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  // 0 Home (also with no section), 1 Notes, 2 Dictionary, 3 Settings.
  Q_PROPERTY(int page READ page NOTIFY pageChanged)
  Q_PROPERTY(vuro::HomeContext* home READ home NOTIFY windowChanged)

 public:
  explicit MainViewModel(QObject* parent = nullptr);
  ~MainViewModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  int page() const { return m_page; }
  HomeContext* home() const { return m_home.get(); }

 Q_SIGNALS:
  void windowChanged();
  void pageChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void detach();

  WindowBinding m_window;
  std::unique_ptr<HomeContext> m_home;
  int m_page = 0;
  Subscription m_section;
  Subscription m_config;
};

}  // namespace vuro

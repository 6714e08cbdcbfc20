#include "app/desktop/SetupWindow.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/Log.h"
#include "ui/kit/Palette.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/SetupModel.h"
#include "ui/setup/SetupContext.h"

namespace vuro {
namespace {

// Hidden on close, never destroyed; tells its owner about the close and about Ctrl+Q.
class OwnedQuickWindow final : public QQuickWindow {
 public:
  std::function<void()> onClose = [] {};
  std::function<void()> onQuit = [] {};

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Close) onClose();
    return QQuickWindow::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Quit)) {
      onQuit();
      return;
    }
    QQuickWindow::keyPressEvent(event);
  }
};

}  // namespace

SetupWindow::SetupWindow(SetupModel& model, ContextSource context) : m_model(model), m_context(std::move(context)) {
  // Before any QML of the process loads: the style and the fixed light palette.
  ui::configureApplication();
}

SetupWindow::~SetupWindow() {
  // The window first: it frees the scene graph of the items it still shows.
  m_window.reset();
  m_engine.reset();
}

void SetupWindow::build() {
  m_engine = std::make_unique<QQmlEngine>();
  ui::configureEngine(*m_engine);
  m_setup = std::make_unique<SetupContext>(m_model);
  m_setup->setTrayPresent(m_trayPresent);
  m_setup->setKeysSeen(m_canSee);
  QObject::connect(m_setup.get(), &SetupContext::closeRequested, [this] { close(); });

  auto window = std::make_unique<OwnedQuickWindow>();
  window->onClose = [this] { m_model.stopWatching(); };
  window->onQuit = [this] { onQuit(); };
  window->setTitle(QStringLiteral("Vuro"));
  window->setColor(Palette::panel());
  OwnedQuickWindow* own = window.get();
  QObject::connect(own, &QWindow::activeChanged, [this, own] {
    if (own->isActive()) onActivated();
  });

  QQmlComponent component(m_engine.get());
  component.setData("import Vuro.Ui\nSetupView {}\n", QUrl(QStringLiteral("qrc:/vuro-setup-window.qml")));
  QVariantMap properties{{"window", QVariant::fromValue(m_context())}, {"setup", QVariant::fromValue(m_setup.get())}};
  QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
  auto* view = qobject_cast<QQuickItem*>(object);
  if (!view) {
    Log::write("setup window not built " + component.errorString().trimmed().toStdString());
    delete object;
  } else {
    // The window takes the size of its content: 540 px wide, as high as the column.
    view->setParent(window->contentItem());
    view->setParentItem(window->contentItem());
    QQuickWindow* w = window.get();
    auto fit = [w, view] {
      const QSize size(qRound(view->implicitWidth()), qRound(view->implicitHeight()));
      view->setSize(QSizeF(size));
      w->setMinimumSize(size);
      w->setMaximumSize(size);
      w->resize(size);
    };
    QObject::connect(view, &QQuickItem::implicitHeightChanged, w, fit);
    fit();
  }
  m_window = std::move(window);
}

void SetupWindow::show() {
  if (!m_window) build();
  m_model.startWatching();
  m_window->show();
  m_window->raise();
  m_window->requestActivate();
}

void SetupWindow::close() {
  if (m_window) m_window->close();
}

void SetupWindow::setKeysSeen(std::function<bool(HotkeyKey)> canSee) {
  m_canSee = std::move(canSee);
  if (m_setup) m_setup->setKeysSeen(m_canSee);
}

void SetupWindow::setTrayPresent(bool present) {
  m_trayPresent = present;
  if (m_setup) m_setup->setTrayPresent(present);
}

bool SetupWindow::visible() const { return m_window && m_window->isVisible(); }

}  // namespace vuro

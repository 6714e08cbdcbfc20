#include "app/desktop/MainWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include "app/desktop/WindowFrame.h"
#include "core/AccountStore.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "platform/Platform.h"
#include "ui/kit/Palette.h"
#include "ui/kit/UiSetup.h"
#include "ui/kit/WindowContext.h"

namespace vuro {
namespace {

// What a menu bar's key equivalents do in the window. There is no menu bar on this desktop,
// so the window answers them itself, with Ctrl, before its items: none of them is a text
// control's key (those keep Ctrl+Z, Ctrl+Shift+Z, Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A).
enum class MenuKey { none, settings, hide, quit, minimize, close };

MenuKey menuKey(const QKeyEvent& key) {
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return MenuKey::none;
  switch (key.key()) {
    case Qt::Key_Comma: return MenuKey::settings;
    case Qt::Key_H: return MenuKey::hide;
    case Qt::Key_Q: return MenuKey::quit;
    case Qt::Key_M: return MenuKey::minimize;
    case Qt::Key_W: return MenuKey::close;
    default: return MenuKey::none;
  }
}

// Closing hides the window; it and its pages stay for the next show. The menu keys are taken
// here rather than by QShortcuts: under a QApplication shortcuts only match widget windows.
class HiddenOnClose final : public QQuickWindow {
 public:
  std::function<void()> onClose = [] {};
  std::function<void(MenuKey)> onMenuKey = [](MenuKey) {};

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      onClose();
      hide();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      if (MenuKey key = menuKey(*static_cast<QKeyEvent*>(event)); key != MenuKey::none) {
        event->accept();
        onMenuKey(key);
        return true;
      }
    }
    return QQuickWindow::event(event);
  }
};

Task<void> refreshAccount(AccountStore* account, std::function<void()> then) {
  auto refreshing = account->refresh();
  co_await std::move(refreshing);
  then();
}

Task<void> stopThen(NoteSession* session, bool summarize, std::function<void()> then) {
  auto stopping = session->stopRecording(summarize);
  co_await std::move(stopping);
  then();
}

constexpr QSize kContent(1000, 700);

}  // namespace

MainWindow::MainWindow(Executor& executor, Services& services, Platform& platform)
    : m_executor(executor),
      m_services(services),
      m_platform(platform),
      m_source(*platform.calendar, &services.workers()),
      m_reminders(executor, *platform.notifications, &Date::now),
      m_meetings(executor, m_source, m_reminders, *platform.urls, &Date::now),
      m_model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(), *platform.audio,
                               *platform.speech, m_meetings}),
      m_scope(executor) {
  m_meetings.onReminder = [this](const Meeting& meeting, bool recordIt) {
    if (recordIt) m_model.record(meeting);
    show(MainModel::Section::notes);
  };
}

MainWindow::~MainWindow() {
  m_meetings.onReminder = [](const Meeting&, bool) {};
  if (m_window) saveFrame();
  delete m_view;
  m_view = nullptr;
  m_window.reset();
  m_engine.reset();
}

std::filesystem::path MainWindow::frameFile() { return paths::appData() / "main-window.json"; }

bool MainWindow::visible() const { return m_window && m_window->isVisible(); }

void MainWindow::show(std::optional<MainModel::Section> section) {
  if (section) m_model.section.set(section);
  if (!m_window) build();
  if (!m_launchRefreshOut) m_scope.spawn(refreshAccount(&m_services.account(), [] {}));
  if (m_view) {
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
  }
}

void MainWindow::refreshAtLaunch() {
  m_launchRefreshOut = true;
  m_scope.spawn(refreshAccount(&m_services.account(), [this] { m_launchRefreshOut = false; }));
}

void MainWindow::stopNote(bool summarize, std::function<void()> then) {
  m_afterStop.push_back(std::move(then));
  if (m_stopping) return;
  m_stopping = true;
  m_scope.spawn(stopThen(&m_model.session(), summarize, [this] { stopped(); }));
}

void MainWindow::stopped() {
  m_stopping = false;
  auto waiting = std::move(m_afterStop);
  m_afterStop.clear();
  for (auto& next : waiting) next();
}

void MainWindow::applicationBecameActive() { m_meetings.applicationBecameActive(); }

WindowContext& MainWindow::context() {
  if (!m_context) {
    Clipboard& clipboard = *m_platform.clipboard;
    m_context = std::make_unique<WindowContext>(WindowContext::Parts{
        m_services, m_platform, m_model, m_formats, [&clipboard](const QString& text) { ui::copyPlainText(clipboard, text); }});
  }
  return *m_context;
}

void MainWindow::build() {
  m_engine = std::make_unique<QQmlEngine>();
  ui::configureEngine(*m_engine);
  auto window = std::make_unique<HiddenOnClose>();
  window->setTitle(QStringLiteral("Vuro"));
  window->setColor(Palette::paper());
  window->onClose = [this] { saveFrame(); };
  window->onMenuKey = [this](MenuKey key) {
    switch (key) {
      case MenuKey::settings: show(MainModel::Section::settings); break;
      case MenuKey::hide:
      case MenuKey::close: m_window->close(); break;
      case MenuKey::quit: onQuit(); break;
      case MenuKey::minimize: m_window->showMinimized(); break;
      case MenuKey::none: break;
    }
  };
  m_window = std::move(window);
  QObject::connect(m_window.get(), &QWindow::activeChanged, [this] {
    if (m_window->isActive()) applicationBecameActive();
  });

  QQmlComponent component(m_engine.get());
  component.setData("import Vuro.Ui\nMainView {}\n", QUrl(QStringLiteral("qrc:/vuro-main-window.qml")));
  QObject* object = component.isReady()
                        ? component.createWithInitialProperties({{"window", QVariant::fromValue(&context())}})
                        : nullptr;
  m_view = qobject_cast<QQuickItem*>(object);
  if (!m_view) {
    delete object;
    Log::write("main window cannot be built " + component.errorString().simplified().toStdString());
    return;
  }
  m_view->setParentItem(m_window->contentItem());
  QObject::connect(m_window.get(), &QWindow::widthChanged, m_view, [this](int w) { m_view->setWidth(w); });
  QObject::connect(m_window.get(), &QWindow::heightChanged, m_view, [this](int h) { m_view->setHeight(h); });
  const QSize minimum(m_view->property("minimumWidth").toInt(), m_view->property("minimumHeight").toInt());
  m_window->setMinimumSize(minimum);

  std::vector<QRect> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  if (auto frame = windowFrame::placed(windowFrame::read(frameFile()), screens, minimum)) {
    m_window->resize(frame->size());
    m_window->setFramePosition(frame->topLeft());
  } else {
    m_window->resize(kContent);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      m_window->setPosition(area.center() - QPoint(kContent.width() / 2, kContent.height() / 2));
    }
  }
  m_view->setSize(m_window->size());
}

void MainWindow::saveFrame() {
  if (!m_window) return;
  QRect frame(m_window->framePosition(), m_window->size());
  if (auto written = windowFrame::write(frameFile(), frame); !written.ok())
    Log::write("window frame not kept " + written.failure().description());
}

}  // namespace vuro

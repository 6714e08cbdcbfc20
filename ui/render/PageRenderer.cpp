#include "ui/render/PageRenderer.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "ui/kit/Palette.h"
#include "ui/kit/UiSetup.h"

namespace vuro {

PageRenderer::PageRenderer() {
  ui::configureEngine(m_engine);
  m_engine.setOutputWarningsToStandardError(qEnvironmentVariableIsSet("VURO_QML_WARNINGS_TO_STDERR"));
  QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
    for (const auto& w : list) m_warnings << w.toString();
  });
}

PageRenderer::~PageRenderer() {
  // The window first: it frees the scene graph of the items it still shows.
  m_window.reset();
  unload();
}

void PageRenderer::unload() {
  if (m_page) m_page->setParentItem(nullptr);
  delete m_page;
  m_page = nullptr;
}

bool PageRenderer::load(const QString& type, const QVariantMap& properties, QSize size, QString* error) {
  QQmlComponent component(&m_engine);
  component.setData(QStringLiteral("import QtQuick\nimport Vuro.Ui\n%1 {}\n").arg(type).toUtf8(), QUrl(QStringLiteral("qrc:/vuro-render.qml")));
  QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    if (error) *error = component.errorString().trimmed();
    delete object;
    return false;
  }
  unload();
  m_window = std::make_unique<QQuickWindow>();
  m_window->setColor(Palette::panel());  // what the page is drawn on in the window
  m_window->resize(size);
  m_page = item;
  item->setParentItem(m_window->contentItem());
  item->setSize(QSizeF(size));
  m_window->show();
  return true;
}

QImage PageRenderer::grab(int timeoutMs) {
  if (!m_window) return {};
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto frame = QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, &loop, [&loop] {
    // A zero wait lets the frame's polish and image loads settle before the grab.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
  });
  m_window->update();
  timeout.start(timeoutMs);
  loop.exec();
  QObject::disconnect(frame);
  return m_window->grabWindow();
}

}  // namespace vuro

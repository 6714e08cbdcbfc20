#include "app/desktop/SetupWindow.h"

#include <QWidget>

#include "app/desktop/WindowFrame.h"

namespace vuro {

SetupWindow::SetupWindow(std::function<void()> startWatching, std::function<void()> stopWatching)
    : m_startWatching(std::move(startWatching)), m_stopWatching(std::move(stopWatching)) {}

SetupWindow::~SetupWindow() = default;

void SetupWindow::show() {
  if (!m_window) m_window = makeOwnedWindow(540, 480, [this] { onQuit(); }, [this] { m_stopWatching(); });
  m_startWatching();
  bringForward(*m_window);
}

}  // namespace vuro

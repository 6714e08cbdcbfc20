#include "app/desktop/MainWindow.h"

#include <QWidget>

#include "app/desktop/WindowFrame.h"

namespace vuro {

MainWindow::MainWindow() = default;
MainWindow::~MainWindow() = default;

void MainWindow::show(std::optional<Section> section) {
  if (section) m_section = section;
  if (!m_window) m_window = makeOwnedWindow(1000, 700, [this] { onQuit(); }, [] {});
  bringForward(*m_window);
}

}  // namespace vuro

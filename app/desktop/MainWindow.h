#pragma once
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vuro {

// The owner of the main window: the window is built on its first show and kept. Until its
// views exist it is an empty window of its final size.
class MainWindow {
 public:
  enum class Section { dictation, notes, dictionary, settings };

  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // With a section, that section becomes the selected one; then the window comes forward.
  void show(std::optional<Section> section = std::nullopt);
  std::optional<Section> section() const { return m_section; }
  // Ctrl+Q in the window ends the program the same way as the menu.
  std::function<void()> onQuit = [] {};

 private:
  std::unique_ptr<QWidget> m_window;
  std::optional<Section> m_section;
};

}  // namespace vuro

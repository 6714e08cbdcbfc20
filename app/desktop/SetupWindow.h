#pragma once
#include <functional>
#include <memory>

class QWidget;

namespace vuro {

// The owner of the permissions window, built on first show and kept; every show starts the
// model's polling, which its closing stops.
class SetupWindow {
 public:
  SetupWindow(std::function<void()> startWatching, std::function<void()> stopWatching);
  ~SetupWindow();
  SetupWindow(const SetupWindow&) = delete;
  SetupWindow& operator=(const SetupWindow&) = delete;

  void show();
  std::function<void()> onQuit = [] {};

 private:
  std::function<void()> m_startWatching;
  std::function<void()> m_stopWatching;
  std::unique_ptr<QWidget> m_window;
};

}  // namespace vuro

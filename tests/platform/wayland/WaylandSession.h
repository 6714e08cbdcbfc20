#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Async.h"
#include "tests/support/Process.h"

namespace vuro::testing {

// The headless Wayland session the suite's fixture started (sway, a private session bus, the
// AT-SPI bus): its environment, read once. False (with the reason) when it is not running.
bool waylandReady(std::string* why = nullptr);

// Runs a program of the session to its end; its standard output, or nothing when it failed.
std::optional<std::string> run(const std::vector<std::string>& args);

// Another client takes the clipboard with `text` (wl-copy, which serves it until replaced).
bool copyElsewhere(const std::string& text);

// A test window as a Wayland client (GTK or Qt): a text field and a password field, driven
// line by line (tests/desktop-windows).
class WaylandWindow {
 public:
  enum class Toolkit { gtk, qt };
  explicit WaylandWindow(Toolkit toolkit);
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  bool ready() const { return m_ready; }
  pid_t pid() const { return m_process.pid(); }
  std::optional<std::string> send(const std::string& command, const std::function<void()>& pump = {});
  // The compositor gives the window the keyboard focus and the window gives it to `field`.
  bool focus(const std::string& field);
  // The field's text, read from the window itself.
  std::optional<std::string> text(const std::string& field);

 private:
  LineProcess m_process;
  bool m_ready = false;
};

}  // namespace vuro::testing

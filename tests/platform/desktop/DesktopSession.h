#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/Async.h"
#include "tests/support/Process.h"

namespace vuro::testing {

// The headless desktop the suite's fixture started: its environment, read once.
// False (with the reason) when the fixture is not running: the tests that need it fail.
bool desktopReady(std::string* why = nullptr);

// A test window (GTK or Qt): a text field and a password field, driven line by line. The GTK
// one without accessibility shows nothing of itself on the accessibility bus, as terminals
// and many other programs do.
class FieldWindow {
 public:
  // The late one's password field, once told "late on", says its kind after any deadline.
  enum class Toolkit { gtk, qt, gtkWithoutAccessibility, gtkLate };
  explicit FieldWindow(Toolkit toolkit = Toolkit::gtk);
  FieldWindow(const FieldWindow&) = delete;
  FieldWindow& operator=(const FieldWindow&) = delete;

  bool ready() const { return m_xid != 0; }
  unsigned long xid() const { return m_xid; }
  // One command; its answer line, or nullopt after the timeout. `pump` runs while waiting
  // (the window may be asking us for the clipboard).
  std::optional<std::string> send(const std::string& command, const std::function<void()>& pump = {});
  // The window gets the X focus and the field the keyboard focus.
  bool focus(const std::string& field);
  // Stops and continues the window's process: an application that hangs.
  void pause();
  void resume();
  static std::string json(const std::string& text);

 private:
  LineProcess m_process;
  unsigned long m_xid = 0;
};

// Keys pressed as a user would, through XTest on a connection of the test's own.
class Keyboard {
 public:
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  bool ready() const { return m_display != nullptr; }
  void key(int code, bool down);

 private:
  void* m_display;
};

// Says, as a window manager would, which window is active (0: none).
void setActiveWindow(unsigned long xid);

// An X server of a test's own (to take XTest away, or to take the display away).
class PrivateXServer {
 public:
  explicit PrivateXServer(bool withXTest = true);
  ~PrivateXServer();
  const std::string& display() const { return m_display; }
  void kill();

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace vuro::testing

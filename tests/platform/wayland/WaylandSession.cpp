#include "tests/platform/wayland/WaylandSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "tests/support/Process.h"


namespace vuro::testing {

namespace {

struct Environment {
  bool ready = false;
  std::string why;
  Environment() {
    int found = loadEnvironmentFile(VURO_WAYLAND_DIR "/env");
    if (found < 0) {
      why = "the headless Wayland session is not running (no " VURO_WAYLAND_DIR "/env)";
      return;
    }
    // Every client of the tests is a Wayland one; there is no X server.
    ::unsetenv("DISPLAY");
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    ::setenv("GDK_BACKEND", "wayland", 1);
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    ::unsetenv("NO_AT_BRIDGE");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ready = found >= 4;
    if (!ready) why = "the session's environment file is incomplete";
  }
};

const Environment& environment() {
  static Environment e;
  return e;
}
const bool kLoaded = (environment(), true);

}  // namespace

bool waylandReady(std::string* why) {
  if (why) *why = environment().why;
  return environment().ready;
}

std::optional<std::string> run(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = spawnProcess(args, null, out[1], null);
  ::close(out[1]);
  ::close(null);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

bool copyElsewhere(const std::string& text) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  // wl-copy forks a server that keeps its output open: none is given.
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = spawnProcess({"wl-copy"}, in[0], null, null);
  ::close(in[0]);
  ::close(null);
  bool written = ::write(in[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(in[1]);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WaylandWindow::WaylandWindow(Toolkit toolkit)
    : m_process(toolkit == Toolkit::gtk
                    ? std::vector<std::string>{"/usr/bin/python3", VURO_DESKTOP_WINDOWS "/field-window.py"}
                    : std::vector<std::string>{VURO_QT_FIELD_WINDOW}) {
  if (!m_process.started()) return;
  auto first = m_process.line();
  m_ready = first && first->rfind("ready ", 0) == 0;
}

std::optional<std::string> WaylandWindow::send(const std::string& command, const std::function<void()>& pump) {
  return m_process.send(command, pump);
}

bool WaylandWindow::focus(const std::string& field) {
  // The window says it is mapped a moment before the compositor lists it.
  const std::vector<std::string> command{"swaymsg", "[pid=" + std::to_string(m_process.pid()) + "] focus"};
  if (!waitUntil([&] { return run(command).has_value(); })) return false;
  return send("focus " + field) == "ok";
}

std::optional<std::string> WaylandWindow::text(const std::string& field) {
  auto answer = send("get " + field);
  if (!answer) return std::nullopt;
  auto parsed = nlohmann::json::parse(*answer, nullptr, false);
  if (!parsed.is_string()) return std::nullopt;
  return parsed.get<std::string>();
}

}  // namespace vuro::testing

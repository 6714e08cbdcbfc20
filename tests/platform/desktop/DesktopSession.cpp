#include "tests/platform/desktop/DesktopSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Process.h"

extern char** environ;

namespace vuro::testing {

namespace {

struct Environment {
  bool ready = false;
  std::string why;
  Environment() {
    int found = loadEnvironmentFile(VURO_DESKTOP_DIR "/env");
    if (found < 0) {
      why = "the headless desktop is not running (no " VURO_DESKTOP_DIR "/env)";
      return;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("NO_AT_BRIDGE");
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ready = found >= 3;
    if (!ready) why = "the desktop's environment file is incomplete";
  }
};

// Before any test (and before Qt or Xlib look at the environment).
const Environment& environment() {
  static Environment e;
  return e;
}
const bool kLoaded = (environment(), true);

}  // namespace

bool desktopReady(std::string* why) {
  if (why) *why = environment().why;
  return environment().ready;
}

namespace {

std::vector<std::string> fieldWindowCommand(FieldWindow::Toolkit toolkit) {
  const std::string script = VURO_DESKTOP_WINDOWS "/field-window.py";
  switch (toolkit) {
    case FieldWindow::Toolkit::gtk: return {"/usr/bin/python3", script};
    case FieldWindow::Toolkit::gtkLate: return {"/usr/bin/python3", script, "--late"};
    case FieldWindow::Toolkit::gtkWithoutAccessibility:
      return {"/usr/bin/env", "NO_AT_BRIDGE=1", "/usr/bin/python3", script};
    case FieldWindow::Toolkit::qt: break;
  }
  return {VURO_QT_FIELD_WINDOW};
}

}  // namespace

FieldWindow::FieldWindow(Toolkit toolkit) : m_process(fieldWindowCommand(toolkit)) {
  if (!m_process.started()) return;
  auto first = m_process.line();
  if (first && first->rfind("ready ", 0) == 0) m_xid = std::stoul(first->substr(6));
}

std::string FieldWindow::json(const std::string& text) { return nlohmann::json(text).dump(); }

std::optional<std::string> FieldWindow::send(const std::string& command, const std::function<void()>& pump) {
  return m_process.send(command, pump);
}

bool FieldWindow::focus(const std::string& field) {
  pid_t pid = spawnProcess({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(m_xid)}, -1, -1, -1);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return send("focus " + field) == "ok";
}

void FieldWindow::pause() { ::kill(m_process.pid(), SIGSTOP); }
void FieldWindow::resume() { ::kill(m_process.pid(), SIGCONT); }

void setActiveWindow(unsigned long xid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  if (xid == 0) {
    XDeleteProperty(display, DefaultRootWindow(display), active);
  } else {
    long value = static_cast<long>(xid);
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
  XCloseDisplay(display);
}

Keyboard::Keyboard() : m_display(XOpenDisplay(nullptr)) {}

Keyboard::~Keyboard() {
  if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

void Keyboard::key(int code, bool down) {
  auto* display = static_cast<Display*>(m_display);
  XTestFakeKeyEvent(display, static_cast<unsigned>(code), down ? True : False, CurrentTime);
  XSync(display, False);
}

PrivateXServer::PrivateXServer(bool withXTest) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"};
  if (!withXTest) args.insert(args.end(), {"-extension", "XTEST"});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  ::close(devnull);
  std::string number;
  pollfd fd{fds[0], POLLIN, 0};
  while (m_pid > 0 && ::poll(&fd, 1, 5000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) m_display = ":" + number;
}

PrivateXServer::~PrivateXServer() { kill(); }

void PrivateXServer::kill() { endProcess(m_pid); }

}  // namespace vuro::testing

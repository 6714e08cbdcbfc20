#include "platform/linux/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <mutex>
#include <set>

namespace vuro {

namespace {

// Xlib's handler of a broken connection ends the process before the per-display exit handler
// runs. Ours lets our own connections live on (marked dead); others keep the old behaviour.
std::mutex g_mutex;
std::set<Display*> g_ours;
XIOErrorHandler g_previous = nullptr;

int onIOError(Display* display) {
  {
    std::lock_guard lock(g_mutex);
    if (g_ours.count(display)) return 0;
  }
  return g_previous ? g_previous(display) : 0;
}

void adopt(Display* display) {
  std::lock_guard lock(g_mutex);
  static bool installed = false;
  if (!installed) {
    installed = true;
    g_previous = XSetIOErrorHandler(&onIOError);
  }
  g_ours.insert(display);
}

void release(Display* display) {
  std::lock_guard lock(g_mutex);
  g_ours.erase(display);
}

}  // namespace

Result<std::unique_ptr<X11Connection>> X11Connection::open(const std::string& name) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) return Failure::system("no X display" + (name.empty() ? std::string() : " " + name));
  return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : m_display(display) {
  adopt(m_display);
  XSetIOErrorExitHandler(m_display, &X11Connection::onBroken, this);
}

X11Connection::~X11Connection() {
  // Closing a broken connection would only report the break again; its memory is left.
  if (!m_dead) XCloseDisplay(m_display);
  release(m_display);
}

void X11Connection::onBroken(Display*, void* self) { static_cast<X11Connection*>(self)->m_dead = true; }

bool X11Connection::hasXTest() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return !m_dead && XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

bool X11Connection::hasXInput2(int* opcode) const {
  int op = 0, event = 0, error = 0;
  if (m_dead || !XQueryExtension(m_display, "XInputExtension", &op, &event, &error)) return false;
  int major = 2, minor = 2;
  if (XIQueryVersion(m_display, &major, &minor) != Success) return false;
  if (major < 2 || (major == 2 && minor < 2)) return false;
  if (opcode) *opcode = op;
  return true;
}

}  // namespace vuro

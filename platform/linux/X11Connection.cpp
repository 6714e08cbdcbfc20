#include "platform/linux/X11Connection.h"

#include <X11/Xatom.h>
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
XErrorHandler g_previousError = nullptr;

int onIOError(Display* display) {
  {
    std::lock_guard lock(g_mutex);
    if (g_ours.count(display)) return 0;
  }
  return g_previous ? g_previous(display) : 0;
}

// Xlib's default for a protocol error (a window that vanished between two requests) ends the
// process; for our connections the failed request simply gives nothing.
int onError(Display* display, XErrorEvent* event) {
  {
    std::lock_guard lock(g_mutex);
    if (g_ours.count(display)) return 0;
  }
  return g_previousError ? g_previousError(display, event) : 0;
}

void adopt(Display* display) {
  std::lock_guard lock(g_mutex);
  static bool installed = false;
  if (!installed) {
    installed = true;
    g_previous = XSetIOErrorHandler(&onIOError);
    g_previousError = XSetErrorHandler(&onError);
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

namespace {

// One 32-bit value of a window's property.
std::optional<unsigned long> cardinal(Display* display, Window window, const char* name, Atom type) {
  Atom property = XInternAtom(display, name, True);
  if (property == None) return std::nullopt;
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &items, &after, &data) !=
      Success)
    return std::nullopt;
  std::optional<unsigned long> value;
  if (data && format == 32 && items == 1) value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

}  // namespace

std::optional<unsigned> X11Connection::activeWindowPid() const {
  if (m_dead) return std::nullopt;
  auto window = cardinal(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!window || *window == 0) return std::nullopt;
  auto pid = cardinal(m_display, static_cast<Window>(*window), "_NET_WM_PID", XA_CARDINAL);
  if (!pid || *pid == 0) return std::nullopt;
  return static_cast<unsigned>(*pid);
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

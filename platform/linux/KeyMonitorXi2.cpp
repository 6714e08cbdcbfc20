#include "platform/linux/KeyMonitorXi2.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <utility>

#include "core/Log.h"
#include "platform/linux/StoppableThread.h"
#include "platform/linux/X11Connection.h"

namespace vuro {

struct KeyMonitorXi2::Watch {
  std::unique_ptr<X11Connection> x;
  int opcode = 0;
  std::bitset<256> modifiers;
  StoppableThread thread;  // last: it reads the connection above
};

namespace {

std::bitset<256> modifierKeys(Display* display) {
  std::bitset<256> keys;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return keys;
  for (int i = 0; i < 8 * map->max_keypermod; ++i) {
    if (map->modifiermap[i] != 0) keys.set(map->modifiermap[i]);
  }
  XFreeModifiermap(map);
  return keys;
}

}  // namespace

std::vector<int> KeyMonitorXi2::missedReleases(std::bitset<256>& down, const std::array<char, 32>& keymap) {
  std::vector<int> missed;
  for (std::size_t code = 1; code < 256; ++code) {
    if (!down.test(code) || (static_cast<unsigned char>(keymap[code / 8]) & (1u << (code % 8)))) continue;
    down.reset(code);
    missed.push_back(static_cast<int>(code));
  }
  return missed;
}

KeyMonitorXi2::KeyMonitorXi2(Executor& executor, std::string display)
    : m_executor(executor), m_display(std::move(display)) {}

KeyMonitorXi2::~KeyMonitorXi2() { stop(); }

Result<void> KeyMonitorXi2::start(std::function<void(KeyEvent)> onEvent) {
  stop();
  auto opened = X11Connection::open(m_display);
  if (!opened) return opened.failure();
  auto watch = std::make_unique<Watch>();
  watch->x = std::move(*opened);
  Display* display = watch->x->display();
  if (!watch->x->hasXInput2(&watch->opcode))
    return Failure::system("the X server has no XInput 2.2: keys cannot be watched");

  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
  XISetMask(bits.data(), XI_RawKeyPress);
  XISetMask(bits.data(), XI_RawKeyRelease);
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  watch->modifiers = modifierKeys(display);
  XSync(display, False);
  if (watch->x->dead()) return Failure::system("the X display went away");
  if (!watch->thread.open()) return Failure::system("keys cannot be watched: no event descriptor");

  // Events travel to the executor with the generation they were seen in; a stop raises it,
  // so whatever is still on its way is dropped there.
  auto deliver = [&executor = m_executor, generation = m_generation, sent = *m_generation,
                  handler = std::make_shared<std::function<void(KeyEvent)>>(std::move(onEvent))](KeyEvent event) {
    executor.post([generation, sent, handler, event] {
      if (*generation == sent) (*handler)(event);
    });
  };
  Watch* w = watch.get();
  w->thread.start([w, deliver] {
    Display* d = w->x->display();
    const int fd = ConnectionNumber(d);
    // Xlib cannot be trusted to survive a server that went away: look at the socket first.
    auto serverGone = [fd] {
      char byte;
      ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    };
    std::bitset<256> down;
    pollfd fds[2] = {{fd, POLLIN, 0}, {w->thread.wakeFd(), POLLIN, 0}};
    for (;;) {
      while (XEventsQueued(d, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != w->opcode || !XGetEventData(d, cookie)) continue;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
          auto* raw = static_cast<XIRawEvent*>(cookie->data);
          int code = raw->detail;
          bool isDown = cookie->evtype == XI_RawKeyPress;
          if (code > 0 && code < 256) {
            down.set(static_cast<std::size_t>(code), isDown);
            deliver(KeyEvent{code, isDown, w->modifiers.test(static_cast<std::size_t>(code))});
          }
        }
        XFreeEventData(d, cookie);
      }
      int timeout = down.any() ? static_cast<int>(kRecheck.count()) : -1;
      int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) return;
      if (ready < 0) continue;
      if (serverGone() || w->x->dead()) break;
      if (fds[0].revents) {
        XEventsQueued(d, QueuedAfterReading);
        continue;
      }
      if (ready == 0 && down.any()) {
        // A grab or a switch to another terminal can swallow a release: ask the server.
        std::array<char, 32> keys{};
        XQueryKeymap(d, keys.data());
        if (w->x->dead()) break;
        for (int code : missedReleases(down, keys))
          deliver(KeyEvent{code, false, w->modifiers.test(static_cast<std::size_t>(code))});
      }
    }
    Log::write("keys unwatched reason=display-lost");
    // Park until stopped: the watch is over, but stop() still joins.
    pollfd wake{w->thread.wakeFd(), POLLIN, 0};
    while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
    }
  });
  m_watch = std::move(watch);
  return {};
}

void KeyMonitorXi2::stop() {
  ++*m_generation;
  m_watch.reset();
}

}  // namespace vuro

#include "platform/qt/TrayHostQt.h"

#include <xcb/xcb.h>

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusServiceWatcher>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vuro {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  xcb_atom_t value = reply->atom;
  std::free(reply);
  return value;
}

}  // namespace

class TrayHostQt::Watch {
 public:
  explicit Watch(Published<bool>& present) : m_present(present) {
    watchBus();
    watchDisplay();
    update();
  }

  ~Watch() {
    m_notifier.reset();
    if (m_x) xcb_disconnect(m_x);
  }

  bool sni = false;
  bool xembed = false;

 private:
  void update() { m_present.set(sni || xembed); }

  void watchBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    m_bus = std::make_unique<QDBusServiceWatcher>(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(m_bus.get(), &QDBusServiceWatcher::serviceOwnerChanged, &m_context,
                     [this](const QString&, const QString&, const QString& owner) {
                       sni = !owner.isEmpty();
                       update();
                     });
    // Asked after the watch is set, so an owner that comes meanwhile is not missed.
    if (QDBusConnectionInterface* daemon = bus.interface()) sni = daemon->isServiceRegistered(kWatcher).value();
  }

  // Only X displays have the XEmbed tray; under Wayland the X server is Xwayland's, if any.
  void watchDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    int screenNumber = 0;
    m_x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_x)) {
      xcb_disconnect(m_x);
      m_x = nullptr;
      return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return;
    m_root = screens.data->root;
    m_selection = atom(m_x, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    m_manager = atom(m_x, "MANAGER");
    // A tray that starts says so to every client with a MANAGER message on the root window.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_x, m_root, XCB_CW_EVENT_MASK, &mask);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &m_context, [this] { events(xcb_poll_for_event); });
    checkTray();
  }

  // The selection's owner now; its window is watched so that its end is seen.
  void checkTray() {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(m_x, xcb_get_selection_owner(m_x, m_selection), nullptr);
    m_owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    if (m_owner != XCB_WINDOW_NONE) {
      const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(m_x, m_owner, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(m_x);
    xembed = m_owner != XCB_WINDOW_NONE;
    update();
    // The reply's wait may have queued events the socket will not announce again.
    events(xcb_poll_for_queued_event);
  }

  void events(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
    if (xcb_connection_has_error(m_x)) {
      m_notifier->setEnabled(false);
      xembed = false;
      update();
      return;
    }
    bool recheck = false;
    while (xcb_generic_event_t* event = next(m_x)) {
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == m_manager && message->format == 32 && message->data.data32[1] == m_selection) recheck = true;
      } else if (type == XCB_DESTROY_NOTIFY) {
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == m_owner) recheck = true;
      } else if (type == 0) {
        // An error: the owner went before it could be watched.
        recheck = true;
      }
      std::free(event);
    }
    if (recheck) checkTray();
  }

  Published<bool>& m_present;
  QObject m_context;
  std::unique_ptr<QDBusServiceWatcher> m_bus;
  xcb_connection_t* m_x = nullptr;
  xcb_window_t m_root = XCB_WINDOW_NONE;
  xcb_window_t m_owner = XCB_WINDOW_NONE;
  xcb_atom_t m_selection = XCB_ATOM_NONE;
  xcb_atom_t m_manager = XCB_ATOM_NONE;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

TrayHostQt::TrayHostQt() : m_watch(std::make_unique<Watch>(present)) {}

TrayHostQt::~TrayHostQt() = default;

bool TrayHostQt::statusNotifierHost() const { return m_watch->sni; }
bool TrayHostQt::xembedTray() const { return m_watch->xembed; }

}  // namespace vuro

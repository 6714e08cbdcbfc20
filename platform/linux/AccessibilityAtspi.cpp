#include "platform/linux/AccessibilityAtspi.h"

#include <atspi/atspi.h>
// After atspi.h, which brings the GLib and D-Bus types it needs.
#include <atspi/atspi-gmain.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "platform/linux/X11Connection.h"

namespace vuro {

namespace {

using Steady = std::chrono::steady_clock;

// How long a read waits for the main loop to move a direct connection (see moveToThread).
constexpr auto kMoveWait = std::chrono::milliseconds(100);

// Takes a GLib string (nullptr: absent) and frees it.
std::optional<std::string> taken(gchar* s) {
  if (!s) return std::nullopt;
  std::string out(s);
  g_free(s);
  return out;
}

// The program's file name: what the application runs as, when it names itself nothing better.
std::string programName(guint pid) {
  if (pid == 0) return {};
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (!error && !exe.filename().empty()) return exe.filename().string();
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// AT-SPI opens a direct connection to each application that offers one (on this thread, in
// the reply to its bus address) and dispatches it on GLib's default context, which the main
// loop runs: the main thread then takes the answers our blocking calls wait for, and each
// call sees its answer only when its time-out ends. The connection is moved to the thread's
// own context by whoever may touch the default context's sources without racing their
// dispatch: this thread while it owns that context (no main loop holds it), else the main
// loop itself, between two dispatches. This thread touches nothing of AT-SPI meanwhile.
struct Move {
  DBusConnection* bus;
  GMainContext* context;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;  // moved, or given up by the thread
};

using SharedMove = std::shared_ptr<Move>;

gboolean moveOnMainLoop(gpointer data) {
  Move& move = **static_cast<SharedMove*>(data);
  std::lock_guard lock(move.mutex);
  if (!move.finished) {
    atspi_dbus_connection_setup_with_g_main(move.bus, move.context);
    move.finished = true;
    move.done.notify_all();
  }
  return G_SOURCE_REMOVE;
}

// True once the connection's context is `context` (given up at `deadline`).
bool moveToThread(DBusConnection* bus, GMainContext* context, Steady::time_point deadline) {
  GMainContext* main = g_main_context_default();
  auto moveNow = [main, bus, context] {
    if (!g_main_context_acquire(main)) return false;
    atspi_dbus_connection_setup_with_g_main(bus, context);
    g_main_context_release(main);
    return true;
  };
  if (moveNow()) return true;
  auto move = std::make_shared<Move>();
  move->bus = bus;
  move->context = context;
  GSource* idle = g_idle_source_new();
  g_source_set_priority(idle, G_PRIORITY_HIGH);
  g_source_set_callback(idle, moveOnMainLoop, new SharedMove(move),
                        [](gpointer data) { delete static_cast<SharedMove*>(data); });
  g_source_attach(idle, main);
  bool moved = false;
  {
    std::unique_lock lock(move->mutex);
    while (!move->finished && Steady::now() < deadline) {
      move->done.wait_for(lock, std::chrono::milliseconds(5));
      // The main loop may have stopped iterating meanwhile, or be waiting for this thread.
      if (!move->finished && moveNow()) move->finished = true;
    }
    moved = move->finished;
    move->finished = true;  // the main loop's turn, should it come later, does nothing
  }
  g_source_destroy(idle);
  g_source_unref(idle);
  return moved;
}

// The reads of one capture, all on the AT-SPI thread, all under one deadline.
class AtspiReader final : public FocusReader {
 public:
  // `frontPid`: the process whose window the window manager calls active, when known.
  // `context`: the thread's own, where every connection the reads use must be dispatched.
  AtspiReader(Steady::time_point deadline, std::optional<unsigned> frontPid, GMainContext* context)
      : m_deadline(deadline), m_frontPid(frontPid), m_context(context) {}
  ~AtspiReader() override {
    for (gpointer object : {static_cast<gpointer>(m_text), static_cast<gpointer>(m_focus),
                            static_cast<gpointer>(m_window), static_cast<gpointer>(m_app)})
      if (object) g_object_unref(object);
  }

  std::optional<FrontApp> application() override {
    if (!findFront()) return std::nullopt;
    FrontApp app;
    GError* error = nullptr;
    app.name = taken(atspi_accessible_get_name(own(m_app), &error)).value_or("");
    clear(error);
    if (!expired()) {
      guint pid = atspi_accessible_get_process_id(own(m_app), &error);
      if (!clear(error)) app.id = programName(pid);
    }
    return app;
  }

  std::optional<std::string> windowTitle() override {
    if (!m_window || expired()) return std::nullopt;
    GError* error = nullptr;
    auto title = taken(atspi_accessible_get_name(own(m_window), &error));
    return clear(error) ? std::nullopt : title;
  }

  bool findFocus() override {
    if (!m_window || expired()) return false;
    if (m_focus) return true;
    if (AtspiCollection* collection = atspi_accessible_get_collection_iface(own(m_window))) {
      m_focus = focusedByCollection(collection);
      g_object_unref(collection);
    }
    if (!m_focus && !expired()) m_focus = focusedByWalk(m_window);
    return m_focus != nullptr;
  }

  std::optional<std::string> role() override {
    if (!m_focus || expired()) return std::nullopt;
    GError* error = nullptr;
    auto name = taken(atspi_accessible_get_role_name(own(m_focus), &error));
    return clear(error) ? std::nullopt : name;
  }

  bool isPassword() override {
    if (!m_focus || expired()) return false;
    GError* error = nullptr;
    AtspiRole r = atspi_accessible_get_role(own(m_focus), &error);
    return !clear(error) && r == ATSPI_ROLE_PASSWORD_TEXT;
  }

  std::vector<std::string> labels() override {
    std::vector<std::string> out;
    if (!m_focus || expired()) return out;
    GError* error = nullptr;
    // GTK gives a placeholder as an attribute; Qt gives it as the description.
    if (GHashTable* attributes = atspi_accessible_get_attributes(own(m_focus), &error)) {
      if (auto* placeholder = static_cast<const char*>(g_hash_table_lookup(attributes, "placeholder-text")))
        out.emplace_back(placeholder);
      g_hash_table_unref(attributes);
    }
    clear(error);
    if (expired()) return out;
    if (auto description = taken(atspi_accessible_get_description(own(m_focus), &error))) out.push_back(*description);
    clear(error);
    if (expired()) return out;
    if (auto name = taken(atspi_accessible_get_name(own(m_focus), &error))) out.push_back(*name);
    clear(error);
    return out;
  }

  std::optional<TextSpan> selection() override {
    if (!textInterface()) return std::nullopt;
    GError* error = nullptr;
    gint n = atspi_text_get_n_selections(own(m_text), &error);
    if (clear(error) || expired()) return std::nullopt;
    if (n > 0) {
      AtspiRange* range = atspi_text_get_selection(own(m_text), 0, &error);
      if (clear(error) || !range) return std::nullopt;
      TextSpan span{std::min(range->start_offset, range->end_offset),
                    std::abs(range->end_offset - range->start_offset)};
      g_free(range);
      if (span.length > 0) return span;
      if (expired()) return std::nullopt;
    }
    gint caret = atspi_text_get_caret_offset(own(m_text), &error);
    if (clear(error) || caret < 0) return std::nullopt;
    return TextSpan{caret, 0};
  }

  std::optional<int> characterCount() override {
    if (!textInterface()) return std::nullopt;
    GError* error = nullptr;
    gint count = atspi_text_get_character_count(own(m_text), &error);
    if (clear(error) || count < 0) return std::nullopt;
    return count;
  }

  std::optional<std::string> text(int start, int end) override {
    if (!textInterface()) return std::nullopt;
    if (end <= start) return std::string();
    GError* error = nullptr;
    auto text = taken(atspi_text_get_text(own(m_text), start, end, &error));
    return clear(error) ? std::nullopt : text;
  }

 private:
  bool expired() const { return Steady::now() >= m_deadline; }

  // Before each call to an application: its direct connection, once it has one, is
  // dispatched on this thread (see moveToThread). The bus AT-SPI itself connects to is
  // already. A main loop that does not come round in kMoveWait is not running (Qt's holds
  // the default context even then), so nothing takes the answers: the capture reads on
  // without the move, and the next capture tries again.
  template <typename T>
  T* own(T* object) {
    if (!object || !m_context || !m_a11yBus || m_moveGivenUp) return object;
    AtspiApplication* app = reinterpret_cast<AtspiObject*>(object)->app;
    if (!app || !app->bus || app->bus == m_a11yBus) return object;
    static const GQuark moved = g_quark_from_static_string("vuro-atspi-moved-bus");
    if (g_object_get_qdata(G_OBJECT(app), moved) == app->bus) return object;
    if (moveToThread(app->bus, m_context, std::min(m_deadline, Steady::now() + kMoveWait))) {
      g_object_set_qdata(G_OBJECT(app), moved, app->bus);
    } else {
      m_moveGivenUp = true;
    }
    return object;
  }

  // True when there was an error (and frees it).
  static bool clear(GError*& error) {
    if (!error) return false;
    g_error_free(error);
    error = nullptr;
    return true;
  }

  bool has(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(own(object));
    if (!states) return false;
    bool yes = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return yes;
  }

  // The application with the active window: the one the user works in. With the window
  // manager's word on the active window's process, only that application is asked (the bus
  // tells every application's process without asking it), so another application that hangs
  // costs nothing; otherwise each is asked in turn.
  bool findFront() {
    if (m_searched) return m_app != nullptr;
    m_searched = true;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return false;
    if (AtspiApplication* registry = reinterpret_cast<AtspiObject*>(desktop)->app) m_a11yBus = registry->bus;
    GError* error = nullptr;
    gint apps = atspi_accessible_get_child_count(desktop, &error);
    if (clear(error)) apps = 0;
    if (m_frontPid) {
      for (gint i = 0; i < apps && !m_app && !expired(); ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        if (clear(error) || !app) continue;
        guint pid = atspi_accessible_get_process_id(own(app), &error);
        if (!clear(error) && pid == *m_frontPid) tryApplication(app);
        if (!m_app) g_object_unref(app);
      }
    }
    for (gint i = 0; i < apps && !m_app && !expired(); ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
      if (clear(error) || !app) continue;
      tryApplication(app);
      if (!m_app) g_object_unref(app);
    }
    g_object_unref(desktop);
    return m_app != nullptr;
  }

  // Takes `app` (its reference stays the caller's unless taken) when one of its windows is active.
  void tryApplication(AtspiAccessible* app) {
    GError* error = nullptr;
    // States change without our hearing of every event: read them afresh.
    atspi_accessible_clear_cache(own(app));
    gint windows = atspi_accessible_get_child_count(own(app), &error);
    if (clear(error)) windows = 0;
    for (gint j = 0; j < windows && !m_window && !expired(); ++j) {
      AtspiAccessible* window = atspi_accessible_get_child_at_index(own(app), j, &error);
      if (clear(error) || !window) continue;
      if (has(window, ATSPI_STATE_ACTIVE)) {
        m_window = window;
      } else {
        g_object_unref(window);
      }
    }
    if (m_window) m_app = app;
  }

  AtspiAccessible* focusedByCollection(AtspiCollection* collection) {
    GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(wanted, focused);
    AtspiStateSet* states = atspi_state_set_new(wanted);
    g_array_free(wanted, TRUE);
    AtspiMatchRule* rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                                nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                                                ATSPI_Collection_MATCH_NONE, FALSE);
    g_object_unref(states);
    GError* error = nullptr;
    GArray* matches =
        atspi_collection_get_matches(own(collection), rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
    g_object_unref(rule);
    AtspiAccessible* found = nullptr;
    if (!clear(error) && matches) {
      for (guint i = 0; i < matches->len; ++i) {
        auto* object = g_array_index(matches, AtspiAccessible*, i);
        if (!found) {
          found = object;
        } else {
          g_object_unref(object);
        }
      }
    }
    if (matches) g_array_free(matches, TRUE);
    return found;
  }

  // Toolkits without the collection interface (Qt): depth first, a bounded number of nodes.
  AtspiAccessible* focusedByWalk(AtspiAccessible* root) {
    constexpr int kMaxNodes = 4000;
    int visited = 0;
    std::vector<AtspiAccessible*> stack{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!stack.empty()) {
      AtspiAccessible* node = stack.back();
      stack.pop_back();
      if (found || expired() || ++visited > kMaxNodes) {
        g_object_unref(node);
        continue;
      }
      if (node != root && has(node, ATSPI_STATE_FOCUSED)) {
        found = node;
        continue;
      }
      GError* error = nullptr;
      gint children = atspi_accessible_get_child_count(own(node), &error);
      if (clear(error)) children = 0;
      for (gint i = children - 1; i >= 0 && !expired(); --i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(own(node), i, &error)) stack.push_back(child);
        clear(error);
      }
      g_object_unref(node);
    }
    return found;
  }

  bool textInterface() {
    if (!m_focus || expired()) return false;
    if (!m_text) m_text = atspi_accessible_get_text_iface(own(m_focus));
    return m_text != nullptr;
  }

  Steady::time_point m_deadline;
  std::optional<unsigned> m_frontPid;
  GMainContext* m_context;
  DBusConnection* m_a11yBus = nullptr;  // the registry's, known once the desktop is
  bool m_moveGivenUp = false;
  bool m_searched = false;
  AtspiAccessible* m_app = nullptr;
  AtspiAccessible* m_window = nullptr;
  AtspiAccessible* m_focus = nullptr;
  AtspiText* m_text = nullptr;
};

// The accessibility bus's switch, org.a11y.Status IsEnabled on the session bus.
constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr int kSwitchTimeoutMs = 300;

}  // namespace

struct AccessibilityAtspi::Loop {
  GMainContext* context = nullptr;
  // The thread's own: the session bus and the subscription to the switch's changes.
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  int xReady = -1;  // XTest and XInput2 present: -1 not yet known
};

AccessibilityAtspi::AccessibilityAtspi(Executor& executor, std::string display)
    : m_executor(executor), m_display(std::move(display)) {}

std::unique_ptr<AccessibilityAtspi> AccessibilityAtspi::forWayland(Executor& executor,
                                                                   std::function<bool()> devicesReadable) {
  auto accessibility = std::make_unique<AccessibilityAtspi>(executor);
  accessibility->m_devicesReadable = std::move(devicesReadable);
  return accessibility;
}

std::string AccessibilityAtspi::trustAdvice() {
  if (!m_devicesReadable || m_devicesReadable()) return {};
  return "Vuro reads the keys from the keyboard itself: add yourself to the input group with "
         "\"sudo usermod -aG input $USER\", then log out and in again.";
}

AccessibilityAtspi::~AccessibilityAtspi() {
  m_alive.reset();
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    if (m_loop) g_main_context_wakeup(m_loop->context);
  }
  if (m_thread.joinable()) m_thread.join();
  delete m_loop;
}

void AccessibilityAtspi::start(std::unique_lock<std::mutex>& lock) {
  if (m_thread.joinable()) return;
  m_thread = std::thread([this] { run(); });
  m_started.wait(lock, [this] { return m_loop != nullptr; });
}

void AccessibilityAtspi::read(std::function<void(FocusReader&)> job) {
  std::unique_lock lock(m_mutex);
  if (m_stopping) {
    lock.unlock();
    AtspiReader none(Steady::time_point{}, std::nullopt, nullptr);
    job(none);
    return;
  }
  start(lock);
  m_jobs.push_back(std::move(job));
  g_main_context_wakeup(m_loop->context);
}

void AccessibilityAtspi::run() {
  GMainContext* context = g_main_context_new();
  // Our own context, so the bus's messages are dispatched here and never on the main thread
  // (whose Qt loop runs GLib's default context).
  g_main_context_push_thread_default(context);
  {
    std::lock_guard lock(m_mutex);
    m_loop = new Loop{context};
  }
  m_started.notify_all();
  Loop& loop = *m_loop;
  // AT-SPI connects with the first capture: a program that only asks for the trust (or
  // nothing) never joins the accessibility bus.
  bool initialised = false, ready = false;
  std::unique_ptr<X11Connection> x;  // the window manager's active window
  for (;;) {
    std::deque<std::function<void(FocusReader&)>> jobs;
    bool stopping = false, trust = false, request = false;
    {
      std::lock_guard lock(m_mutex);
      jobs.swap(m_jobs);
      stopping = m_stopping;
      trust = std::exchange(m_trustAsked, false);
      request = std::exchange(m_trustRequested, false);
    }
    if (!jobs.empty() && !initialised && !stopping) {
      initialised = true;
      ready = atspi_init() >= 0;
      if (ready) {
        atspi_set_main_context(context);
        atspi_set_timeout(static_cast<gint>(kCallTimeout.count()), static_cast<gint>(kCallTimeout.count()));
      }
    }
    for (auto& job : jobs) {
      bool reading = ready && !stopping;
      std::optional<unsigned> frontPid;
      if (reading && !m_devicesReadable) {
        if (!x || x->dead()) {
          auto opened = X11Connection::open(m_display);
          x = opened ? std::move(*opened) : nullptr;
        }
        if (x) frontPid = x->activeWindowPid();
      }
      AtspiReader reader(reading ? Steady::now() + kDeadline : Steady::time_point{}, frontPid, context);
      job(reader);
    }
    // After the captures: a capture never waits behind the switch's reading.
    if (!stopping && request) turnSwitchOn(loop);
    if (!stopping && (trust || request)) readTrust(loop);
    if (stopping) {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) break;
      continue;
    }
    g_main_context_iteration(context, TRUE);
  }
  if (loop.subscription) g_dbus_connection_signal_unsubscribe(loop.bus, loop.subscription);
  if (loop.bus) g_object_unref(loop.bus);
  loop.bus = nullptr;
  // AT-SPI's state is the process's: initialised once, never torn down (it cannot be
  // initialised again after atspi_exit), and handed to the next instance's thread. Its bus
  // connection stays attached to this context until then, so the context is kept too.
  g_main_context_pop_thread_default(context);
}

bool AccessibilityAtspi::trusted() {
  std::unique_lock lock(m_mutex);
  if (m_stopping) return m_trusted.value_or(false);
  start(lock);
  // Every call asks for a fresh reading; the switch's change signal keeps it current between.
  m_trustAsked = true;
  g_main_context_wakeup(m_loop->context);
  return m_trusted.value_or(false);
}

void AccessibilityAtspi::requestTrust() {
  std::unique_lock lock(m_mutex);
  if (m_stopping) return;
  start(lock);
  m_trustRequested = true;
  g_main_context_wakeup(m_loop->context);
}

void AccessibilityAtspi::keepTrust(bool trusted) {
  {
    std::lock_guard lock(m_mutex);
    if (m_trusted == trusted) return;
    m_trusted = trusted;
  }
  // The executor compares with what it last told, so readings that flip back and forth before
  // it runs announce only where they end.
  std::weak_ptr<bool> alive = m_alive;
  m_executor.post([this, alive] {
    if (alive.expired()) return;
    bool now;
    {
      std::lock_guard lock(m_mutex);
      now = m_trusted.value_or(false);
    }
    if (now == m_announced) return;
    m_announced = now;
    trustChanged.emit(now);
  });
}

namespace {

// The session bus, once it can be had; the thread's own reference.
GDBusConnection* sessionBus(GDBusConnection*& bus) {
  if (!bus) {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
  }
  return bus;
}

}  // namespace

void AccessibilityAtspi::turnSwitchOn(Loop& loop) {
  GDBusConnection* bus = sessionBus(loop.bus);
  if (!bus) return;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kSwitchTimeoutMs, nullptr, &error);
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
}

void AccessibilityAtspi::readTrust(Loop& loop) {
  // The X server's extensions do not change while it runs; a display that cannot be opened
  // yet is tried again at the next reading.
  if (m_devicesReadable) {
    // Asked every time: the devices may appear, or the group be given, while we run.
    if (!m_devicesReadable()) return keepTrust(false);
  } else {
    if (loop.xReady < 0) {
      if (auto x = X11Connection::open(m_display)) loop.xReady = (*x)->hasXTest() && (*x)->hasXInput2() ? 1 : 0;
    }
    if (loop.xReady != 1) return keepTrust(false);
  }
  GDBusConnection* bus = sessionBus(loop.bus);
  if (!bus) return keepTrust(false);
  if (!loop.subscription) {
    loop.subscription = g_dbus_connection_signal_subscribe(
        bus, kBusName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kBusPath, "org.a11y.Status",
        G_DBUS_SIGNAL_FLAGS_NONE, &AccessibilityAtspi::switchChanged, this, nullptr);
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kSwitchTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return keepTrust(false);
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool enabled = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  keepTrust(enabled);
}

// On the thread, while it waits for work: the switch was turned (only after the X check passed).
void AccessibilityAtspi::switchChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                       GVariant* parameters, void* self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  gboolean enabled = FALSE;
  bool told = g_variant_lookup(changed, "IsEnabled", "b", &enabled);
  g_variant_unref(changed);
  auto* accessibility = static_cast<AccessibilityAtspi*>(self);
  if (told)
    accessibility->keepTrust(enabled && (!accessibility->m_devicesReadable || accessibility->m_devicesReadable()));
}

}  // namespace vuro

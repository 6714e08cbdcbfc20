#include "platform/linux/KeySynthPortal.h"

#include <gio/gio.h>
#include <linux/input-event-codes.h>

#include <algorithm>

#include "core/Files.h"

namespace vuro {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr int kCallTimeoutMs = 500;
constexpr unsigned kKeyboard = 1;     // device types
constexpr unsigned kPersistent = 2;   // persist mode: until the user revokes it
constexpr std::size_t kTokenLimit = 4096;

std::string tokenText(unsigned n) { return "vuro" + std::to_string(n); }

}  // namespace

KeySynthPortal::KeySynthPortal(std::filesystem::path tokenFile, std::string busAddress, std::chrono::milliseconds wait)
    : m_tokenFile(std::move(tokenFile)), m_address(std::move(busAddress)), m_wait(wait) {}

KeySynthPortal::~KeySynthPortal() {
  if (m_bus) {
    if (!m_session.empty()) {
      g_dbus_connection_call(m_bus, kPortal, m_session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                             nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
      g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    }
    if (m_responses) g_dbus_connection_signal_unsubscribe(m_bus, m_responses);
    if (m_closes) g_dbus_connection_signal_unsubscribe(m_bus, m_closes);
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
  }
  if (m_context) {
    while (g_main_context_iteration(m_context, FALSE)) {
    }
    g_main_context_unref(m_context);
  }
}

Result<void> KeySynthPortal::connect() {
  if (m_bus && !g_dbus_connection_is_closed(m_bus)) return {};
  if (m_bus) {
    g_object_unref(m_bus);
    m_bus = nullptr;
    m_step = Step::none;
    m_session.clear();
  }
  if (!m_context) m_context = g_main_context_new();
  GError* error = nullptr;
  std::string address = m_address;
  if (address.empty()) {
    gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (session) address = session;
    g_free(session);
    g_clear_error(&error);
  }
  if (address.empty()) return Failure::system("no session bus for the desktop portal");
  // Our own connection, whose signals come to our own context.
  g_main_context_push_thread_default(m_context);
  m_bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (m_bus) {
    g_dbus_connection_set_exit_on_close(m_bus, FALSE);
    m_responses = g_dbus_connection_signal_subscribe(m_bus, kPortal, "org.freedesktop.portal.Request", "Response",
                                                     nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &KeySynthPortal::responded, this, nullptr);
    m_closes = g_dbus_connection_signal_subscribe(m_bus, kPortal, "org.freedesktop.portal.Session", "Closed", nullptr,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &KeySynthPortal::closed, this,
                                                  nullptr);
  }
  g_main_context_pop_thread_default(m_context);
  if (!m_bus) {
    std::string why = error ? error->message : "unknown";
    g_clear_error(&error);
    return Failure::system("no session bus for the desktop portal: " + why);
  }
  return {};
}

bool KeySynthPortal::request(const char* method, GVariant* parameters) {
  // The request's object path is known before the call (the portal's convention), so its
  // answer cannot come before we look for it.
  std::string sender = g_dbus_connection_get_unique_name(m_bus) + 1;
  std::replace(sender.begin(), sender.end(), '.', '_');
  m_pending = std::string(kPath) + "/request/" + sender + "/" + tokenText(m_tokens);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(m_bus, kPortal, kPath, kRemoteDesktop, method, parameters,
                                                G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                nullptr, &error);
  if (!reply) {
    m_failure = std::string("the desktop portal has no remote keyboard: ") + (error ? error->message : "no answer");
    g_clear_error(&error);
    m_pending.clear();
    return false;
  }
  const char* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  m_pending = handle;  // an older portal answers with a path of its own choosing
  g_variant_unref(reply);
  return true;
}

namespace {

GVariant* options(unsigned token, GVariantBuilder* more = nullptr) {
  GVariantBuilder* b = more ? more : g_variant_builder_new(G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(b, "{sv}", "handle_token", g_variant_new_string(tokenText(token).c_str()));
  GVariant* out = g_variant_builder_end(b);
  g_variant_builder_unref(b);
  return out;
}

}  // namespace

void KeySynthPortal::advance(unsigned response, GVariant* results) {
  m_pending.clear();
  if (response != 0) {
    // 1: the user said no; 2: the desktop ended it otherwise.
    m_step = response == 1 ? Step::refused : Step::none;
    m_failure = response == 1 ? "the desktop did not allow Vuro to press keys" : "the desktop portal gave up";
    m_session.clear();
    return;
  }
  switch (m_step) {
    case Step::creating: {
      const char* session = nullptr;
      if (!results || !g_variant_lookup(results, "session_handle", "&s", &session)) {
        m_step = Step::none;
        m_failure = "the desktop portal gave no session";
        return;
      }
      m_session = session;
      GVariantBuilder* b = g_variant_builder_new(G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(b, "{sv}", "types", g_variant_new_uint32(kKeyboard));
      g_variant_builder_add(b, "{sv}", "persist_mode", g_variant_new_uint32(kPersistent));
      if (auto token = files::readRegularFile(m_tokenFile, kTokenLimit); token && !token->empty())
        g_variant_builder_add(b, "{sv}", "restore_token", g_variant_new_string(token->c_str()));
      m_step = Step::selecting;
      if (!request("SelectDevices", g_variant_new("(o@a{sv})", m_session.c_str(), options(++m_tokens, b)))) m_step = Step::none;
      return;
    }
    case Step::selecting:
      m_step = Step::starting;
      if (!request("Start", g_variant_new("(os@a{sv})", m_session.c_str(), "", options(++m_tokens)))) m_step = Step::none;
      return;
    case Step::starting: {
      guint32 devices = 0;
      if (results) g_variant_lookup(results, "devices", "u", &devices);
      if (!(devices & kKeyboard)) {
        m_step = Step::refused;
        m_failure = "the desktop gave Vuro no keyboard";
        return;
      }
      const char* token = nullptr;
      if (results && g_variant_lookup(results, "restore_token", "&s", &token)) {
        (void)files::createFolders(m_tokenFile.parent_path(), std::filesystem::perms::owner_all);
        (void)files::writeAtomically(m_tokenFile, token);
      }
      m_step = Step::ready;
      return;
    }
    default:
      return;
  }
}

void KeySynthPortal::responded(GDBusConnection*, const char*, const char* path, const char*, const char*,
                               GVariant* parameters, void* self) {
  auto* portal = static_cast<KeySynthPortal*>(self);
  if (portal->m_pending != path || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  portal->advance(response, results);
  if (results) g_variant_unref(results);
}

void KeySynthPortal::closed(GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant*,
                            void* self) {
  auto* portal = static_cast<KeySynthPortal*>(self);
  if (portal->m_session != path) return;
  portal->m_session.clear();
  portal->m_pending.clear();
  portal->m_step = Step::none;
}

void KeySynthPortal::waitFor(std::chrono::steady_clock::time_point deadline) {
  auto waiting = [this] {
    return m_step == Step::creating || m_step == Step::selecting || m_step == Step::starting;
  };
  while (g_main_context_iteration(m_context, FALSE)) {
  }
  while (waiting()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
    g_source_set_callback(timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timer, m_context);
    g_main_context_iteration(m_context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
  }
}

Result<void> KeySynthPortal::pressPaste() {
  if (m_step == Step::refused) return Failure::system(m_failure);
  if (auto connected = connect(); !connected) return connected;
  const auto deadline = std::chrono::steady_clock::now() + m_wait;
  // A session the desktop ended just now may still look open here: its first key then fails,
  // and one new session (with the token, so without asking) is tried in the same paste.
  std::string why;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Answers that came since the last paste first.
    waitFor(std::chrono::steady_clock::now());
    if (m_step == Step::none) {
      m_step = Step::creating;
      GVariantBuilder* b = g_variant_builder_new(G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(b, "{sv}", "session_handle_token",
                            g_variant_new_string(tokenText(m_tokens + 1000).c_str()));
      if (!request("CreateSession", g_variant_new("(@a{sv})", options(++m_tokens, b)))) m_step = Step::none;
    }
    waitFor(deadline);
    if (m_step != Step::ready) {
      if (m_step == Step::none || m_step == Step::refused) return Failure::system(m_failure);
      return Failure::system("the desktop has not allowed Vuro to press keys yet");
    }
    if (auto sent = sendKeys(); sent) return sent;
    else why = sent.failure().description();
    m_step = Step::none;
    m_session.clear();
  }
  return Failure::system(why);
}

Result<void> KeySynthPortal::sendKeys() {
  for (auto [code, state] : {std::pair{KEY_LEFTCTRL, 1u}, {KEY_V, 1u}, {KEY_V, 0u}, {KEY_LEFTCTRL, 0u}}) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        m_bus, kPortal, kPath, kRemoteDesktop, "NotifyKeyboardKeycode",
        g_variant_new("(o@a{sv}iu)", m_session.c_str(), g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), code,
                      state),
        nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      std::string why = error ? error->message : "no answer";
      g_clear_error(&error);
      return Failure::system("the desktop portal did not press the keys: " + why);
    }
    g_variant_unref(reply);
  }
  return {};
}

}  // namespace vuro

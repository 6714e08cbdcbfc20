#include "platform/linux/KeySynthVirtualKeyboard.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "core/Files.h"
#include "platform/linux/WaylandProtocols.h"

namespace vuro {

namespace {

struct Found {
  wl_registry* registry;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* found = static_cast<Found*>(data);
  if (!found->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
    found->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (!found->manager && std::strcmp(interface, wl::virtualKeyboardManager.name) == 0) {
    found->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl::virtualKeyboardManager, 1));
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

std::uint32_t millisecondsNow() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The "us" keymap as text, and the Control modifier's mask in it.
Result<std::pair<std::string, std::uint32_t>> usKeymap() {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                     xkb_context_unref);
  if (!context) return Failure::system("no keymap: xkbcommon has no context");
  xkb_rule_names names{};
  names.layout = "us";
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
  if (!keymap) return Failure::system("no keymap: the keyboard data (xkb-data) is missing");
  char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return Failure::system("no keymap");
  std::string out(text);
  std::free(text);
  xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
  return std::pair{out, control == XKB_MOD_INVALID ? 0u : 1u << control};
}

}  // namespace

KeySynthVirtualKeyboard::KeySynthVirtualKeyboard(std::string display) : m_name(std::move(display)) {}

KeySynthVirtualKeyboard::~KeySynthVirtualKeyboard() { disconnect(); }

void KeySynthVirtualKeyboard::disconnect() {
  if (m_keyboard) wl_proxy_marshal_flags(m_keyboard, wl::kKeyboardDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (m_manager) wl_proxy_destroy(m_manager);
  if (m_seat) wl_seat_destroy(m_seat);
  if (m_registry) wl_registry_destroy(m_registry);
  if (m_display) {
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
  }
  m_keyboard = m_manager = nullptr;
  m_seat = nullptr;
  m_registry = nullptr;
  m_display = nullptr;
}

Result<void> KeySynthVirtualKeyboard::connect() {
  if (m_display && wl_display_get_error(m_display) == 0) return {};
  disconnect();
  m_display = wl_display_connect(m_name.empty() ? nullptr : m_name.c_str());
  if (!m_display) return Failure::system("no Wayland compositor to press keys in");
  Found found{wl_display_get_registry(m_display)};
  m_registry = found.registry;
  wl_registry_add_listener(m_registry, &kRegistry, &found);
  bool answered = wl::roundtrip(m_display, kTimeoutMs);
  m_seat = found.seat;
  m_manager = found.manager;
  if (!answered) {
    disconnect();
    return Failure::system("the Wayland compositor did not answer");
  }
  if (!m_seat || !m_manager) {
    disconnect();
    return Failure::system("the Wayland compositor offers no virtual keyboard");
  }
  auto keymap = usKeymap();
  if (!keymap) {
    disconnect();
    return keymap.failure();
  }
  auto& [text, control] = *keymap;
  m_control = control;
  int fd = ::memfd_create("vuro-keymap", MFD_CLOEXEC);
  if (fd < 0 || !files::writeAll(fd, std::string_view(text.c_str(), text.size() + 1))) {
    if (fd >= 0) ::close(fd);
    disconnect();
    return Failure::system("no keymap: no memory file");
  }
  m_keyboard = wl_proxy_marshal_flags(m_manager, wl::kCreateVirtualKeyboard, &wl::virtualKeyboard, 1, 0, m_seat,
                                      nullptr);
  wl_proxy_marshal_flags(m_keyboard, wl::kKeyboardKeymap, nullptr, 1, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                         static_cast<std::uint32_t>(text.size() + 1));
  ::close(fd);
  // The keymap is the compositor's before the first key.
  if (!wl::roundtrip(m_display, kTimeoutMs)) {
    disconnect();
    return Failure::system("the Wayland compositor refused the virtual keyboard");
  }
  return {};
}

Result<void> KeySynthVirtualKeyboard::pressPaste() {
  if (auto connected = connect(); !connected) return connected;
  auto key = [this](std::uint32_t code, std::uint32_t state) {
    wl_proxy_marshal_flags(m_keyboard, wl::kKeyboardKey, nullptr, 1, 0, millisecondsNow(), code, state);
  };
  auto modifiers = [this](std::uint32_t depressed) {
    wl_proxy_marshal_flags(m_keyboard, wl::kKeyboardModifiers, nullptr, 1, 0, depressed, 0u, 0u, 0u);
  };
  key(KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_PRESSED);
  modifiers(m_control);
  key(KEY_V, WL_KEYBOARD_KEY_STATE_PRESSED);
  key(KEY_V, WL_KEYBOARD_KEY_STATE_RELEASED);
  key(KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_RELEASED);
  modifiers(0);
  // A round trip: the compositor has the keys, or the connection is known to be gone.
  if (!wl::roundtrip(m_display, kTimeoutMs)) {
    disconnect();
    return Failure::system("the Wayland compositor went away");
  }
  return {};
}

}  // namespace vuro

#pragma once
#include <cstdint>
#include <string>

#include "platform/KeySynth.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_proxy;

namespace vuro {

// Ctrl+V through the compositor's virtual-keyboard protocol (wlroots compositors), with a
// keymap of our own (xkbcommon's "us"), so the keys mean the same whatever the user's layout.
// One keyboard for the whole run: a new one makes the focused window leave and re-enter, and
// its first key is often lost.
class KeySynthVirtualKeyboard final : public KeySynth {
 public:
  static constexpr int kTimeoutMs = 500;

  // `display` by name or path; empty: $WAYLAND_DISPLAY.
  explicit KeySynthVirtualKeyboard(std::string display = {});
  ~KeySynthVirtualKeyboard() override;

  Result<void> pressPaste() override;

  // Main thread, for the registry listener.
  struct Globals;

 private:
  Result<void> connect();
  void disconnect();

  std::string m_name;
  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_seat* m_seat = nullptr;
  wl_proxy* m_manager = nullptr;
  wl_proxy* m_keyboard = nullptr;
  std::uint32_t m_control = 0;  // the Control modifier's mask in our keymap
};

}  // namespace vuro

#include "platform/linux/WaylandProtocols.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace vuro::wl {

namespace {

// One entry per argument: the interface of object and new_id arguments, else none.
const wl_interface* const kNone[] = {nullptr, nullptr, nullptr, nullptr};
const wl_interface* const kCreateKeyboard[] = {&wl_seat_interface, &virtualKeyboard};
const wl_interface* const kNewSource[] = {&dataControlSource};
const wl_interface* const kNewDevice[] = {&dataControlDevice, &wl_seat_interface};
const wl_interface* const kSourceArg[] = {&dataControlSource};
const wl_interface* const kNewOffer[] = {&dataControlOffer};
const wl_interface* const kOfferArg[] = {&dataControlOffer};

// wl_message's types are not const-qualified pointers to const; the tables are never written.
template <std::size_t N>
const wl_interface** types(const wl_interface* const (&t)[N]) {
  return const_cast<const wl_interface**>(t);
}

const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", types(kCreateKeyboard)}};
const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", types(kNone)}, {"key", "uuu", types(kNone)}, {"modifiers", "uuuu", types(kNone)},
    {"destroy", "", types(kNone)}};

const wl_message kControlManagerRequests[] = {
    {"create_data_source", "n", types(kNewSource)}, {"get_data_device", "no", types(kNewDevice)},
    {"destroy", "", types(kNone)}};
const wl_message kDeviceRequests[] = {
    {"set_selection", "?o", types(kSourceArg)}, {"destroy", "", types(kNone)},
    {"set_primary_selection", "2?o", types(kSourceArg)}};
const wl_message kDeviceEvents[] = {
    {"data_offer", "n", types(kNewOffer)}, {"selection", "?o", types(kOfferArg)}, {"finished", "", types(kNone)},
    {"primary_selection", "2?o", types(kOfferArg)}};
const wl_message kSourceRequests[] = {{"offer", "s", types(kNone)}, {"destroy", "", types(kNone)}};
const wl_message kSourceEvents[] = {{"send", "sh", types(kNone)}, {"cancelled", "", types(kNone)}};
const wl_message kOfferRequests[] = {{"receive", "sh", types(kNone)}, {"destroy", "", types(kNone)}};
const wl_message kOfferEvents[] = {{"offer", "s", types(kNone)}};

void syncDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener = {syncDone};

}  // namespace

const wl_interface virtualKeyboardManager = {"zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};
const wl_interface virtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests, 0, nullptr};
const wl_interface dataControlManager = {"zwlr_data_control_manager_v1", 2, 3, kControlManagerRequests, 0, nullptr};
const wl_interface dataControlDevice = {"zwlr_data_control_device_v1", 2, 3, kDeviceRequests, 4, kDeviceEvents};
const wl_interface dataControlSource = {"zwlr_data_control_source_v1", 1, 2, kSourceRequests, 2, kSourceEvents};
const wl_interface dataControlOffer = {"zwlr_data_control_offer_v1", 1, 2, kOfferRequests, 1, kOfferEvents};

bool roundtrip(wl_display* display, int timeoutMs) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  if (!sync) return false;
  wl_callback_add_listener(sync, &kSyncListener, &done);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // One wait for the compositor's words, then their dispatch; false when the time is up or
  // the connection broke.
  auto readOnce = [&] {
    while (wl_display_prepare_read(display) != 0)
      if (wl_display_dispatch_pending(display) < 0) return false;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{wl_display_get_fd(display), POLLIN, 0};
      int ready = left.count() > 0 ? ::poll(&fd, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
      }
      return wl_display_read_events(display) >= 0 && wl_display_dispatch_pending(display) >= 0;
    }
  };
  while (!done && wl_display_dispatch_pending(display) >= 0 && !done && readOnce()) {
  }
  // Destroyed either way; a late answer then finds no callback (libwayland drops it).
  wl_callback_destroy(sync);
  return done;
}

}  // namespace vuro::wl

#pragma once
#include <wayland-client.h>

// Two protocols of wlroots compositors that Debian 12's wayland-protocols does not ship: the
// virtual keyboard (zwp_virtual_keyboard_v1) and the clipboard without focus (wlr data-control,
// version 2). Declared here from their published definitions; the requests are sent with
// wl_proxy_marshal_flags by opcode.
namespace vuro::wl {

extern const wl_interface virtualKeyboardManager;  // zwp_virtual_keyboard_manager_v1
extern const wl_interface virtualKeyboard;         // zwp_virtual_keyboard_v1
extern const wl_interface dataControlManager;      // zwlr_data_control_manager_v1
extern const wl_interface dataControlDevice;       // zwlr_data_control_device_v1
extern const wl_interface dataControlSource;       // zwlr_data_control_source_v1
extern const wl_interface dataControlOffer;        // zwlr_data_control_offer_v1

// Request opcodes.
enum : unsigned {
  kCreateVirtualKeyboard = 0,
  kKeyboardKeymap = 0, kKeyboardKey = 1, kKeyboardModifiers = 2, kKeyboardDestroy = 3,
  kManagerCreateSource = 0, kManagerGetDevice = 1, kManagerDestroy = 2,
  kDeviceSetSelection = 0, kDeviceDestroy = 1,
  kSourceOffer = 0, kSourceDestroy = 1,
  kOfferReceive = 0, kOfferDestroy = 1,
};

// Event listeners, in the protocols' order of events.
struct DeviceListener {
  void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*finished)(void* data, wl_proxy* device);
  void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct SourceListener {
  void (*send)(void* data, wl_proxy* source, const char* mime, int fd);
  void (*cancelled)(void* data, wl_proxy* source);
};
struct OfferListener {
  void (*offer)(void* data, wl_proxy* offer, const char* mime);
};

// A round trip that gives up after `timeoutMs` (a compositor that hangs must not hold the
// caller); false on time-out or a broken connection.
bool roundtrip(wl_display* display, int timeoutMs);

}  // namespace vuro::wl

#include "platform/linux/KeySynthXTest.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <utility>

namespace vuro {

namespace {

constexpr xcb_keysym_t kControlLeftSym = 0xFFE3;  // XK_Control_L
constexpr xcb_keysym_t kLetterVSym = 0x0076;      // XK_v
// The keys of a pc105 keyboard, for a layout that maps neither keysym.
constexpr unsigned char kControlLeft = 37;
constexpr unsigned char kLetterV = 55;

// The first keycode whose first keysyms include `sym`.
unsigned char keycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_keycode_t first = setup->min_keycode;
  auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  int per = map->keysyms_per_keycode;
  unsigned char found = 0;
  for (int k = 0; k < count && !found; ++k)
    for (int i = 0; i < per && i < 2; ++i)
      if (syms[k * per + i] == sym) found = static_cast<unsigned char>(first + k);
  std::free(map);
  return found;
}

}  // namespace

KeySynthXTest::KeySynthXTest(std::string display) : m_display(std::move(display)) {}

KeySynthXTest::~KeySynthXTest() { disconnect(); }

void KeySynthXTest::disconnect() {
  if (m_connection) xcb_disconnect(m_connection);
  m_connection = nullptr;
}

Result<void> KeySynthXTest::connect() {
  if (m_connection && !xcb_connection_has_error(m_connection)) return {};
  disconnect();
  xcb_connection_t* c = xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return Failure::system("no X display" + (m_display.empty() ? std::string() : " " + m_display));
  }
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
  if (!xtest || !xtest->present) {
    xcb_disconnect(c);
    return Failure::system("the X server has no XTest extension");
  }
  m_connection = c;
  m_control = keycodeOf(c, kControlLeftSym);
  m_v = keycodeOf(c, kLetterVSym);
  if (!m_control) m_control = kControlLeft;
  if (!m_v) m_v = kLetterV;
  return {};
}

Result<void> KeySynthXTest::pressPaste() {
  if (auto connected = connect(); !connected) return connected.failure();
  xcb_connection_t* c = m_connection;
  const std::pair<std::uint8_t, unsigned char> keys[] = {
      {XCB_KEY_PRESS, m_control}, {XCB_KEY_PRESS, m_v}, {XCB_KEY_RELEASE, m_v}, {XCB_KEY_RELEASE, m_control}};
  for (auto [type, code] : keys) xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // A round trip: the server has the four events, or the connection is known to be gone.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (xcb_connection_has_error(c)) {
    disconnect();
    return Failure::system("the X display went away");
  }
  return {};
}

}  // namespace vuro

#pragma once
#include <string>

#include "platform/KeySynth.h"

struct xcb_connection_t;

namespace vuro {

// Ctrl+V through the XTest extension, by keycode, over an XCB connection of its own: a
// broken connection is an error value there, never the end of the process. The connection
// is opened at the first press and opened again after the display went away.
class KeySynthXTest final : public KeySynth {
 public:
  // `display` by name; empty: $DISPLAY.
  explicit KeySynthXTest(std::string display = {});
  ~KeySynthXTest() override;
  KeySynthXTest(const KeySynthXTest&) = delete;
  KeySynthXTest& operator=(const KeySynthXTest&) = delete;

  Result<void> pressPaste() override;

 private:
  Result<void> connect();
  void disconnect();

  std::string m_display;
  xcb_connection_t* m_connection = nullptr;
  unsigned char m_control = 0;
  unsigned char m_v = 0;
};

}  // namespace vuro

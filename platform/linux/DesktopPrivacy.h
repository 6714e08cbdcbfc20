#pragma once
#include <optional>

namespace vuro {

// The desktop's own privacy switches, where the desktop has them (GNOME's settings).
class DesktopPrivacy {
 public:
  // True when the desktop's privacy settings turn the microphone off; absent when this
  // desktop has no such setting (its schema is not installed).
  static std::optional<bool> microphoneOff();
};

}  // namespace vuro

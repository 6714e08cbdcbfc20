#pragma once
#include "core/Result.h"

namespace vuro {

// Synthetic key presses into whatever window has the focus.
class KeySynth {
 public:
  virtual ~KeySynth() = default;
  // The paste shortcut (Ctrl+V), pressed and released. Fails when the events cannot be sent
  // (no display, no synthesis extension, the display gone); then nothing was pressed.
  virtual Result<void> pressPaste() = 0;
};

}  // namespace vuro

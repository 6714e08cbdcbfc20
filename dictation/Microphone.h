#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "platform/AudioEngine.h"

namespace vuro {

// The choice of input device. With "auto" a Bluetooth default input (a headset, whose
// microphone is poor while it plays) gives way to the computer's built-in microphone.
class Microphone {
 public:
  Microphone() = delete;

  // The source to open, or none for the server's default input.
  static std::optional<AudioSource> preferred(std::string_view mode, const AudioDevices& devices);
  // The sources that are microphones (monitors of outputs left out), in the server's order.
  static std::vector<AudioSource> inputDevices(const AudioDevices& devices);
  static bool isBluetooth(const AudioSource& source);
  // Recording is possible: the sound server answers and has an input.
  static bool authorized(const AudioDevices& devices);
  static bool isBuiltIn(const AudioSource& source);
};

}  // namespace vuro

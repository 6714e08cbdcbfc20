#include "dictation/Microphone.h"

namespace vuro {

std::optional<AudioSource> Microphone::preferred(std::string_view mode, const AudioDevices& devices) {
  if (mode != "auto" || devices.access != AudioAccess::granted) return std::nullopt;
  const AudioSource* current = nullptr;
  for (const auto& source : devices.sources) {
    if (!devices.defaultSource.empty() && source.name == devices.defaultSource) current = &source;
  }
  if (!current || !isBluetooth(*current)) return std::nullopt;
  for (const auto& source : inputDevices(devices)) {
    if (isBuiltIn(source)) return source;
  }
  return std::nullopt;
}

std::vector<AudioSource> Microphone::inputDevices(const AudioDevices& devices) {
  std::vector<AudioSource> inputs;
  for (const auto& source : devices.sources) {
    if (!source.isMonitor) inputs.push_back(source);
  }
  return inputs;
}

bool Microphone::authorized(const AudioDevices& devices) {
  return devices.access == AudioAccess::granted && !inputDevices(devices).empty();
}

bool Microphone::isBluetooth(const AudioSource& source) { return source.bus == "bluetooth"; }

bool Microphone::isBuiltIn(const AudioSource& source) {
  if (isBluetooth(source) || source.isMonitor) return false;
  if (source.formFactor == "internal") return true;
  // Sound cards on the main board often name no form factor; they are the built-in input.
  return source.formFactor.empty() && (source.bus == "pci" || source.bus == "platform" || source.bus == "isa");
}

}  // namespace vuro

#include "core/HotkeyKey.h"

namespace vuro {

std::optional<HotkeyKey> hotkeyKeyFromRaw(std::string_view raw) {
  if (raw == "rightOption") return HotkeyKey::rightOption;
  if (raw == "rightCommand") return HotkeyKey::rightCommand;
  if (raw == "fn") return HotkeyKey::fn;
  return std::nullopt;
}

std::string rawValue(HotkeyKey key) {
  switch (key) {
    case HotkeyKey::rightOption: return "rightOption";
    case HotkeyKey::rightCommand: return "rightCommand";
    case HotkeyKey::fn: return "fn";
  }
  return {};
}

}  // namespace vuro

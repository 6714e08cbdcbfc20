#include "core/HotkeyKey.h"

#include <cctype>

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

// The stored names are the other keyboard's: "rightOption" is the right Alt key here and
// "rightCommand" the right Super key.
std::string hotkeyName(std::string_view hotkey) {
  switch (hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption)) {
    case HotkeyKey::fn: return "Fn";
    case HotkeyKey::rightCommand: return "right Super";
    case HotkeyKey::rightOption: break;
  }
  return "right Alt";
}

std::string unseenHotkeyAdvice(std::string_view hotkey, const std::function<bool(HotkeyKey)>& canSee) {
  HotkeyKey key = hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption);
  if (canSee(key)) return {};
  std::string others;
  for (HotkeyKey other : {HotkeyKey::rightOption, HotkeyKey::rightCommand, HotkeyKey::fn}) {
    if (other == key || !canSee(other)) continue;
    others += (others.empty() ? "" : " or ") + hotkeyName(rawValue(other));
  }
  std::string name = hotkeyName(hotkey);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));  // it starts the sentence
  std::string advice = name + " cannot be seen on this desktop";
  if (others.empty()) return advice;
  return advice + ": choose " + others + " as the dictation key in Settings";
}

}  // namespace vuro

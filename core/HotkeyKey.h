#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vuro {

// The three watchable keys, stored in config.json by name.
enum class HotkeyKey { rightOption, rightCommand, fn };

// Exactly "rightOption", "rightCommand" or "fn" (case-sensitive); anything else is none.
std::optional<HotkeyKey> hotkeyKeyFromRaw(std::string_view raw);
std::string rawValue(HotkeyKey key);

// The stored key as a sentence names it on this keyboard: "right Alt" (also for a name that
// names no key), "right Super", "Fn".
std::string hotkeyName(std::string_view hotkey);
// For a stored dictation key this desktop never reports: "<Key> cannot be seen on this
// desktop", then ": choose <keys> as the dictation key in Settings" when others can be.
// Empty when the key can be seen.
std::string unseenHotkeyAdvice(std::string_view hotkey, const std::function<bool(HotkeyKey)>& canSee);

}  // namespace vuro

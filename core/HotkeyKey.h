#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vuro {

// The three watchable keys, stored in config.json by name.
enum class HotkeyKey { rightOption, rightCommand, fn };

// Exactly "rightOption", "rightCommand" or "fn" (case-sensitive); anything else is none.
std::optional<HotkeyKey> hotkeyKeyFromRaw(std::string_view raw);
std::string rawValue(HotkeyKey key);

}  // namespace vuro

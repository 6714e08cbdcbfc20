#include "app/StatusMenu.h"

#include <cctype>

#include "core/HotkeyKey.h"

namespace vuro {

std::vector<StatusMenu::Item> StatusMenu::items(const State& state) {
  std::vector<Item> menu;
  if (!state.permitted) menu.push_back({"Allow Access\u2026", Action::openSetup, true, {}});
  if (state.configError) menu.push_back({*state.configError, Action::none, false, {}});
  if (!menu.empty()) menu.push_back({{}, Action::separator, true, {}});
  menu.push_back({"Open Vuro", Action::openMain, true, {}});
  if (state.noteRecording) {
    menu.push_back({"Stop Recording the Note", Action::stopNote, true, {}});
  } else {
    menu.push_back({"New Note", Action::newNote, true, {}});
  }
  if (state.hasLastResult) menu.push_back({"Copy Last Dictation", Action::copyLastText, true, {}});
  if (state.hasRetry) menu.push_back({"Retry Last Dictation", Action::retryLast, true, {}});
  menu.push_back({{}, Action::separator, true, {}});
  menu.push_back({"Settings\u2026", Action::openSettings, true, {}});
  menu.push_back({"Quit Vuro", Action::quit, true, "Ctrl+Q"});
  return menu;
}

std::vector<StatusMenu::Item> StatusMenu::windowItems(const State& state) {
  std::vector<Item> carried;
  for (auto& item : items(state)) {
    if (item.action == Action::openMain || item.action == Action::openSettings) continue;
    const bool separator = item.action == Action::separator;
    if (separator && (carried.empty() || carried.back().action == Action::separator)) continue;
    carried.push_back(std::move(item));
  }
  if (!carried.empty() && carried.back().action == Action::separator) carried.pop_back();
  return carried;
}

std::string StatusMenu::keyName(std::string_view hotkey) {
  switch (hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption)) {
    case HotkeyKey::fn:
      return "Fn";
    case HotkeyKey::rightCommand:
      return "right Super";
    case HotkeyKey::rightOption:
      break;
  }
  return "right Alt";
}

std::string StatusMenu::launchHint(std::string_view hotkey, const std::function<bool(HotkeyKey)>& canSee) {
  HotkeyKey key = hotkeyKeyFromRaw(hotkey).value_or(HotkeyKey::rightOption);
  if (canSee(key)) return "Vuro is in the tray. Hold " + keyName(hotkey) + " and speak";
  std::string others;
  for (HotkeyKey other : {HotkeyKey::rightOption, HotkeyKey::rightCommand, HotkeyKey::fn}) {
    if (other == key || !canSee(other)) continue;
    others += (others.empty() ? "" : " or ") + keyName(rawValue(other));
  }
  std::string name = keyName(hotkey);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));  // it starts the sentence
  std::string hint = "Vuro is in the tray. " + name + " cannot be seen on this desktop";
  if (others.empty()) return hint;
  return hint + ": choose " + others + " as the dictation key in Settings";
}

}  // namespace vuro

#include "app/StatusMenu.h"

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

std::string StatusMenu::launchHint(std::string_view hotkey, const std::function<bool(HotkeyKey)>& canSee) {
  std::string advice = unseenHotkeyAdvice(hotkey, canSee);
  if (advice.empty()) return "Vuro is in the tray. Hold " + hotkeyName(hotkey) + " and speak";
  return "Vuro is in the tray. " + advice;
}

}  // namespace vuro

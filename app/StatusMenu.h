#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/HotkeyKey.h"

namespace vuro {

// What the tray's menu holds in a given state, and the hint shown at launch. Plain data, so
// the tray (Qt) only draws it; it is rebuilt from nothing each time it opens.
class StatusMenu {
 public:
  enum class Action {
    none,
    separator,
    openSetup,
    openMain,
    newNote,
    stopNote,
    copyLastText,
    retryLast,
    openSettings,
    quit
  };

  struct Item {
    std::string title;
    Action action = Action::none;
    bool enabled = true;
    std::string shortcut;  // "Ctrl+Q"; empty for none

    bool operator==(const Item&) const = default;
  };

  struct State {
    bool permitted = true;  // the microphone authorized and Accessibility trusted
    std::optional<std::string> configError;
    bool noteRecording = false;
    bool hasLastResult = false;
    bool hasRetry = false;
  };

  static std::vector<Item> items(const State& state);
  // What the main window carries while no tray shows the menu: the menu less the items that
  // would open the window itself ("Open Vuro", "Settings…", which its sidebar has), with no
  // separator left at an end or beside another.
  static std::vector<Item> windowItems(const State& state);
  // "Vuro is in the tray. Hold <key> and speak", with the key as this keyboard names it.
  // A key this desktop cannot see would never start a dictation: the hint says so instead,
  // and which keys to choose.
  static std::string launchHint(std::string_view hotkey, const std::function<bool(HotkeyKey)>& canSee);
};

}  // namespace vuro

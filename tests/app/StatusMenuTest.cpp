#include "app/StatusMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuro::testing {
namespace {

std::vector<std::string> titles(const StatusMenu::State& state) {
  std::vector<std::string> out;
  for (const auto& item : StatusMenu::items(state)) {
    out.push_back(item.action == StatusMenu::Action::separator ? "---" : item.title);
  }
  return out;
}

TEST(StatusMenu, ReadsAsTheStateSays) {
  using V = std::vector<std::string>;
  StatusMenu::State plain;
  EXPECT_EQ(titles(plain), (V{"Open Vuro", "New Note", "---", "Settings\u2026", "Quit Vuro"}));

  StatusMenu::State missing;
  missing.permitted = false;
  EXPECT_EQ(titles(missing), (V{"Allow Access\u2026", "---", "Open Vuro", "New Note", "---", "Settings\u2026", "Quit Vuro"}));

  StatusMenu::State busy;
  busy.configError = "config.json cannot be read: bad";
  busy.noteRecording = true;
  busy.hasLastResult = true;
  busy.hasRetry = true;
  EXPECT_EQ(titles(busy), (V{"config.json cannot be read: bad", "---", "Open Vuro", "Stop Recording the Note",
                             "Copy Last Dictation", "Retry Last Dictation", "---", "Settings\u2026", "Quit Vuro"}));
  auto items = StatusMenu::items(busy);
  EXPECT_FALSE(items.front().enabled);  // the settings error is only shown
  EXPECT_EQ(items.back().shortcut, "Ctrl+Q");
  for (std::size_t i = 1; i + 1 < items.size(); ++i) EXPECT_TRUE(items[i].shortcut.empty());
}

// Without a tray the window carries the menu, less what opens the window itself.
TEST(StatusMenu, TheWindowCarriesTheItemsThatHaveNoOtherPlace) {
  using V = std::vector<std::string>;
  struct Case {
    bool permitted;
    bool configError;
    bool noteRecording;
    bool hasResults;
    V items;
  };
  const std::vector<Case> cases = {
      {true, false, false, false, V{"New Note", "---", "Quit Vuro"}},
      {false, false, false, false, V{"Allow Access\u2026", "---", "New Note", "---", "Quit Vuro"}},
      {true, true, true, true,
       V{"config.json cannot be read: bad", "---", "Stop Recording the Note", "Copy Last Dictation",
         "Retry Last Dictation", "---", "Quit Vuro"}},
      {false, true, false, true,
       V{"Allow Access\u2026", "config.json cannot be read: bad", "---", "New Note", "Copy Last Dictation",
         "Retry Last Dictation", "---", "Quit Vuro"}},
  };
  for (const auto& c : cases) {
    StatusMenu::State state;
    state.permitted = c.permitted;
    if (c.configError) state.configError = "config.json cannot be read: bad";
    state.noteRecording = c.noteRecording;
    state.hasLastResult = state.hasRetry = c.hasResults;
    V got;
    for (const auto& item : StatusMenu::windowItems(state))
      got.push_back(item.action == StatusMenu::Action::separator ? "---" : item.title);
    EXPECT_EQ(got, c.items);
    // Each item keeps its action and its state from the tray's menu.
    for (const auto& item : StatusMenu::windowItems(state)) {
      if (item.action == StatusMenu::Action::separator) continue;
      bool found = false;
      for (const auto& original : StatusMenu::items(state)) found = found || original == item;
      EXPECT_TRUE(found) << item.title;
    }
  }
}

TEST(StatusMenu, TheLaunchHintNamesTheKeyAsThisKeyboardHasIt) {
  auto every = [](HotkeyKey) { return true; };
  EXPECT_EQ(StatusMenu::launchHint("rightOption", every), "Vuro is in the tray. Hold right Alt and speak");
  EXPECT_EQ(StatusMenu::launchHint("rightCommand", every), "Vuro is in the tray. Hold right Super and speak");
  EXPECT_EQ(StatusMenu::launchHint("fn", every), "Vuro is in the tray. Hold Fn and speak");
  EXPECT_EQ(StatusMenu::launchHint("nonsense", every), "Vuro is in the tray. Hold right Alt and speak");
}

// A key the desktop never reports would leave the user holding it for nothing.
TEST(StatusMenu, TheLaunchHintOfAKeyThatCannotBeSeenSaysWhichToChoose) {
  auto notFn = [](HotkeyKey key) { return key != HotkeyKey::fn; };
  auto onlyFn = [](HotkeyKey key) { return key == HotkeyKey::fn; };
  auto none = [](HotkeyKey) { return false; };
  EXPECT_EQ(StatusMenu::launchHint("fn", notFn),
            "Vuro is in the tray. Fn cannot be seen on this desktop: choose right Alt or right Super as the "
            "dictation key in Settings");
  EXPECT_EQ(StatusMenu::launchHint("rightOption", notFn), "Vuro is in the tray. Hold right Alt and speak");
  EXPECT_EQ(StatusMenu::launchHint("nonsense", onlyFn),
            "Vuro is in the tray. Right Alt cannot be seen on this desktop: choose Fn as the dictation key in "
            "Settings");
  EXPECT_EQ(StatusMenu::launchHint("rightCommand", none), "Vuro is in the tray. Right Super cannot be seen on this desktop");
}

}  // namespace
}  // namespace vuro::testing

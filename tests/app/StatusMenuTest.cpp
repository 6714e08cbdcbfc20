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
  EXPECT_EQ(StatusMenu::launchHint("rightOption"), "Vuro is in the menu bar. Hold right Alt and speak");
  EXPECT_EQ(StatusMenu::launchHint("rightCommand"), "Vuro is in the menu bar. Hold right Super and speak");
  EXPECT_EQ(StatusMenu::launchHint("fn"), "Vuro is in the menu bar. Hold Fn and speak");
  EXPECT_EQ(StatusMenu::launchHint("nonsense"), "Vuro is in the menu bar. Hold right Alt and speak");
}

}  // namespace
}  // namespace vuro::testing

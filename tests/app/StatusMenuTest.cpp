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

TEST(StatusMenu, TheLaunchHintNamesTheKeyAsThisKeyboardHasIt) {
  auto every = [](HotkeyKey) { return true; };
  EXPECT_EQ(StatusMenu::launchHint("rightOption", every), "Vuro is in the menu bar. Hold right Alt and speak");
  EXPECT_EQ(StatusMenu::launchHint("rightCommand", every), "Vuro is in the menu bar. Hold right Super and speak");
  EXPECT_EQ(StatusMenu::launchHint("fn", every), "Vuro is in the menu bar. Hold Fn and speak");
  EXPECT_EQ(StatusMenu::launchHint("nonsense", every), "Vuro is in the menu bar. Hold right Alt and speak");
}

// A key the desktop never reports would leave the user holding it for nothing.
TEST(StatusMenu, TheLaunchHintOfAKeyThatCannotBeSeenSaysWhichToChoose) {
  auto notFn = [](HotkeyKey key) { return key != HotkeyKey::fn; };
  auto onlyFn = [](HotkeyKey key) { return key == HotkeyKey::fn; };
  auto none = [](HotkeyKey) { return false; };
  EXPECT_EQ(StatusMenu::launchHint("fn", notFn),
            "Vuro is in the menu bar. Fn cannot be seen on this desktop: choose right Alt or right Super as the "
            "dictation key in Settings");
  EXPECT_EQ(StatusMenu::launchHint("rightOption", notFn), "Vuro is in the menu bar. Hold right Alt and speak");
  EXPECT_EQ(StatusMenu::launchHint("nonsense", onlyFn),
            "Vuro is in the menu bar. Right Alt cannot be seen on this desktop: choose Fn as the dictation key in "
            "Settings");
  EXPECT_EQ(StatusMenu::launchHint("rightCommand", none), "Vuro is in the menu bar. Right Super cannot be seen on this desktop");
}

}  // namespace
}  // namespace vuro::testing

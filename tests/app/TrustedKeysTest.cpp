#include "app/TrustedKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "dictation/Hotkey.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyMonitor.h"

namespace vuro {
namespace {

constexpr int kRightAlt = KeyEvent::kRightAlt;

// The shell's wiring: the hotkey's release goes on to the trust's watch.
class TrustedKeysTest : public ::testing::Test {
 protected:
  TrustedKeysTest() {
    accessibility.isTrusted = false;
    trustedKeys.emplace(executor, accessibility, hotkey);
    hotkey.onPress = [this](HotkeyKey) { events.push_back("press"); };
    hotkey.onRelease = [this](HotkeyKey) {
      events.push_back("release");
      trustedKeys->released();
    };
    hotkey.onOtherKey = [this] { events.push_back("other"); };
    EXPECT_TRUE(hotkey.start());
    executor.runUntilIdle();
  }

  int restarts() const { return keyboard.starts() - 1; }

  ManualExecutor executor;
  FakeAccessibility accessibility{executor};
  FakeKeyMonitor keyboard{executor};
  Hotkey hotkey{executor, keyboard, [] { return std::vector<HotkeyKey>{HotkeyKey::rightOption}; }};
  std::optional<TrustedKeys> trustedKeys;  // made once the desktop reads untrusted
  std::vector<std::string> events;
};

TEST_F(TrustedKeysTest, TheKeysAreWatchedAnewEachTimeTheTrustComes) {
  accessibility.setTrusted(true);
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 1);
  EXPECT_TRUE(keyboard.watching());

  accessibility.setTrusted(false);  // losing it changes nothing
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 1);

  accessibility.setTrusted(true);
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 2);

  keyboard.down(kRightAlt);
  keyboard.up(kRightAlt);
  executor.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
  EXPECT_EQ(restarts(), 2);  // a release with nothing waiting starts nothing
}

TEST_F(TrustedKeysTest, AKeyHeldWhenTheTrustComesIsLetBeAndTheWatchStartsOverOnItsRelease) {
  keyboard.down(kRightAlt);
  executor.runUntilIdle();
  accessibility.setTrusted(true);
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 0);
  EXPECT_EQ(events, std::vector<std::string>{"press"});  // the session it started goes on

  keyboard.up(kRightAlt);
  executor.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
  EXPECT_EQ(restarts(), 1);
  EXPECT_TRUE(keyboard.watching());

  keyboard.down(kRightAlt);  // the new watch sees the keys
  executor.runUntilIdle();
  EXPECT_EQ(events.back(), "press");
}

TEST_F(TrustedKeysTest, ATrustLostWhileAKeyIsHeldStartsNothingAtItsRelease) {
  keyboard.down(kRightAlt);
  executor.runUntilIdle();
  accessibility.setTrusted(true);
  executor.runUntilIdle();
  accessibility.setTrusted(false);
  executor.runUntilIdle();
  keyboard.up(kRightAlt);
  executor.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
  EXPECT_EQ(restarts(), 0);
}

// A desktop that announces nothing (input devices that become readable): the poll finds the
// trust within a second, once, and stops; a trust lost later starts it again.
TEST_F(TrustedKeysTest, ATrustNobodyAnnouncesIsFoundByThePoll) {
  accessibility.isTrusted = true;  // silently
  executor.advanceBy(std::chrono::milliseconds(999));
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 0);
  executor.advanceBy(std::chrono::milliseconds(1));
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 1);
  accessibility.trustChanged.emit(true);  // the announcement of the same news
  executor.advanceBy(std::chrono::seconds(5));
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 1);
  EXPECT_EQ(executor.pending(), 0u);

  accessibility.setTrusted(false);
  executor.runUntilIdle();
  accessibility.isTrusted = true;
  executor.advanceBy(std::chrono::seconds(1));
  executor.runUntilIdle();
  EXPECT_EQ(restarts(), 2);
}

}  // namespace
}  // namespace vuro

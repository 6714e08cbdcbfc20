#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "dictation/Hotkey.h"
#include "platform/fake/FakeKeyMonitor.h"

namespace vuro {
namespace {

constexpr int kRightAlt = 108, kRightSuper = 134, kLeftAlt = 64, kShift = 50, kLetterA = 38;

class HotkeyTest : public ::testing::Test {
 protected:
  HotkeyTest() {
    hotkey.onPress = [this](HotkeyKey k) { events.push_back("press " + rawValue(k)); };
    hotkey.onRelease = [this](HotkeyKey k) { events.push_back("release " + rawValue(k)); };
    hotkey.onOtherKey = [this] { events.push_back("other"); };
    EXPECT_TRUE(hotkey.start());
  }

  std::vector<std::string> run() {
    executor.runUntilIdle();
    return std::exchange(events, {});
  }

  ManualExecutor executor;
  FakeKeyMonitor keyboard{executor};
  std::vector<HotkeyKey> watched{HotkeyKey::rightOption, HotkeyKey::rightCommand};
  Hotkey hotkey{executor, keyboard, [this] { return watched; }};
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(HotkeyTest, ReportsPressOtherKeysAndRelease) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> keys;  // code, down
    Events expected;
  };
  const Case cases[] = {
      {"hold and let go", {{kRightAlt, true}, {kRightAlt, false}}, {"press rightOption", "release rightOption"}},
      {"a letter, auto-repeated",
       {{kRightAlt, true}, {kLetterA, true}, {kLetterA, true}, {kLetterA, false}, {kRightAlt, false}},
       {"press rightOption", "other", "other", "release rightOption"}},
      {"shift down and up",
       {{kRightAlt, true}, {kShift, true}, {kShift, false}, {kRightAlt, false}},
       {"press rightOption", "other", "other", "release rightOption"}},
      {"left alt alone", {{kLeftAlt, true}, {kLeftAlt, false}}, {}},
      {"command key", {{kRightSuper, true}, {kRightSuper, false}}, {"press rightCommand", "release rightCommand"}},
      {"the other watched key while one is held",
       {{kRightSuper, true}, {kRightAlt, true}, {kRightAlt, false}, {kRightSuper, false}},
       {"press rightCommand", "other", "other", "release rightCommand"}},
      {"typing with nothing held", {{kLetterA, true}, {kLetterA, false}}, {}},
      {"a repeated down of the held key", {{kRightAlt, true}, {kRightAlt, true}, {kRightAlt, false}},
       {"press rightOption", "release rightOption"}},
      {"a release nothing pressed", {{kRightAlt, false}}, {}},
  };
  for (const auto& c : cases) {
    for (auto [code, down] : c.keys) down ? keyboard.down(code) : keyboard.up(code);
    EXPECT_EQ(run(), c.expected) << c.name;
    EXPECT_FALSE(hotkey.held()) << c.name;
  }
}

TEST_F(HotkeyTest, AsksForTheKeysAtEveryPress) {
  watched = {HotkeyKey::rightOption};
  keyboard.tap(kRightSuper);
  EXPECT_EQ(run(), Events{});
  watched = {HotkeyKey::rightCommand};
  keyboard.tap(kRightSuper);
  EXPECT_EQ(run(), (Events{"press rightCommand", "release rightCommand"}));
  watched = {};
  keyboard.tap(kRightAlt);
  EXPECT_EQ(run(), Events{});
}

// No X keycode is fn; only a backend reading the kernel's keyboards reports its code.
TEST_F(HotkeyTest, FnComesOnlyAsTheKernelsFnCode) {
  watched = {HotkeyKey::fn};
  for (int code = 8; code < 256; ++code) keyboard.tap(code);
  EXPECT_EQ(run(), Events{});
  keyboard.tap(KeyEvent::kFn);
  EXPECT_EQ(run(), (Events{"press fn", "release fn"}));
}

TEST_F(HotkeyTest, HeldIsSetBeforeTheCallback) {
  std::optional<HotkeyKey> seen;
  hotkey.onPress = [&](HotkeyKey) { seen = hotkey.held(); };
  keyboard.down(kRightAlt);
  executor.runUntilIdle();
  EXPECT_EQ(seen, HotkeyKey::rightOption);
}

TEST_F(HotkeyTest, RestartingWhileAKeyIsHeldEndsThePress) {
  keyboard.down(kRightAlt);
  EXPECT_EQ(run(), Events{"press rightOption"});
  EXPECT_TRUE(hotkey.start());
  // The session the press began ends, and the key's later release means nothing.
  EXPECT_EQ(run(), Events{"other"});
  keyboard.up(kRightAlt);
  EXPECT_EQ(run(), Events{});
  keyboard.tap(kRightAlt);
  EXPECT_EQ(run(), (Events{"press rightOption", "release rightOption"}));
  EXPECT_EQ(keyboard.starts(), 2);
}

TEST_F(HotkeyTest, StopDropsEventsAlreadyOnTheirWay) {
  keyboard.down(kRightAlt);
  hotkey.stop();
  EXPECT_EQ(run(), Events{});
  EXPECT_FALSE(keyboard.watching());
  hotkey.stop();  // nothing held: nothing to end
  EXPECT_EQ(run(), Events{});
}

TEST_F(HotkeyTest, AFailedStartIsReported) {
  keyboard.startFailure = Failure::system("no display");
  auto started = hotkey.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.failure().description(), "no display");
  keyboard.tap(kRightAlt);
  EXPECT_EQ(run(), Events{});
}

TEST(HotkeyLifetime, NothingArrivesAfterTheMonitorIsGone) {
  ManualExecutor executor;
  FakeKeyMonitor keyboard{executor};
  int calls = 0;
  {
    Hotkey hotkey{executor, keyboard, [] { return std::vector<HotkeyKey>{HotkeyKey::rightOption}; }};
    hotkey.onPress = [&](HotkeyKey) { ++calls; };
    hotkey.onOtherKey = [&] { ++calls; };
    ASSERT_TRUE(hotkey.start());
    keyboard.down(kRightAlt);
    executor.runUntilIdle();
    keyboard.up(kRightAlt);
  }
  executor.runUntilIdle();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vuro

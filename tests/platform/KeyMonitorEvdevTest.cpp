// The kernel-device key monitor against emulated devices served over FUSE (support/evdev).
#include <gtest/gtest.h>
#include <linux/input.h>

#include <vector>

#include "core/async/ManualExecutor.h"
#include "platform/linux/KeyMonitorEvdev.h"
#include "tests/support/Async.h"
#include "tests/support/evdev/FakeEvdev.h"

namespace vuro {
namespace {

using testing::FakeEvdev;
using testing::runUntil;

class KeyMonitorEvdevTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(devices.ready()) << devices.why(); }

  void startWatching() {
    ASSERT_TRUE(monitor.start([this](KeyEvent e) { seen.push_back(e); }).ok());
  }
  // Runs the executor until `n` events have come.
  bool waitForEvents(std::size_t n) {
    return runUntil(executor, [&] { return seen.size() >= n; });
  }

  ManualExecutor executor;
  FakeEvdev devices;
  KeyMonitorEvdev monitor{executor, devices.folder()};
  std::vector<KeyEvent> seen;
};

struct KeyCase {
  const char* kind;
  int evdevCode;
  KeyEvent down;
};

class KeyMonitorEvdevKeys : public KeyMonitorEvdevTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyMonitorEvdevKeys, ReportsPressAndReleaseWithTheKeyboardCode) {
  const KeyCase& c = GetParam();
  ASSERT_TRUE(devices.add("event0", c.kind));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", c.evdevCode, 1));
  ASSERT_TRUE(devices.key("event0", c.evdevCode, 0));
  ASSERT_TRUE(waitForEvents(2));
  KeyEvent up = c.down;
  up.down = false;
  EXPECT_EQ(seen, (std::vector<KeyEvent>{c.down, up}));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyMonitorEvdevKeys,
                         ::testing::Values(KeyCase{"keyboard", KEY_RIGHTALT, {KeyEvent::kRightAlt, true, true}},
                                           KeyCase{"keyboard", KEY_RIGHTMETA, {KeyEvent::kRightSuper, true, true}},
                                           KeyCase{"keyboard", KEY_A, {KEY_A + 8, true, false}},
                                           KeyCase{"keyboard", KEY_LEFTSHIFT, {KEY_LEFTSHIFT + 8, true, true}},
                                           KeyCase{"fn-keyboard", KEY_FN, {KeyEvent::kFn, true, true}}));

TEST_F(KeyMonitorEvdevTest, RepeatsOfAHeldKeyComeAsPresses) {
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  for (int value : {1, 2, 2, 0}) ASSERT_TRUE(devices.key("event0", KEY_B, value));
  ASSERT_TRUE(waitForEvents(4));
  std::vector<bool> downs;
  for (const KeyEvent& e : seen) downs.push_back(e.down);
  EXPECT_EQ(downs, (std::vector<bool>{true, true, true, false}));
}

TEST_F(KeyMonitorEvdevTest, AKeyHeldOnTwoKeyboardsIsUpOnlyWhenBothLetGo) {
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  ASSERT_TRUE(devices.add("event1", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.waitForReaders("event1", 1));
  // Records of two devices have no order between them: after each step that reports nothing,
  // a letter on the same device, whose arrival says the step was taken.
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 1));
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(devices.key("event1", KEY_RIGHTALT, 1));
  ASSERT_TRUE(devices.key("event1", KEY_D, 1));
  ASSERT_TRUE(waitForEvents(2));
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 0));
  ASSERT_TRUE(devices.key("event0", KEY_C, 1));
  ASSERT_TRUE(waitForEvents(3));
  ASSERT_TRUE(devices.key("event1", KEY_RIGHTALT, 0));
  ASSERT_TRUE(waitForEvents(4));
  EXPECT_EQ(seen, (std::vector<KeyEvent>{{KeyEvent::kRightAlt, true, true},
                                         {KEY_D + 8, true, false},
                                         {KEY_C + 8, true, false},
                                         {KeyEvent::kRightAlt, false, true}}));
}

TEST_F(KeyMonitorEvdevTest, AKeyboardPluggedInLaterIsRead) {
  startWatching();
  ASSERT_TRUE(devices.add("event3", "keyboard"));
  ASSERT_TRUE(devices.waitForReaders("event3", 1));
  ASSERT_TRUE(devices.key("event3", KEY_RIGHTMETA, 1));
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(seen.front(), (KeyEvent{KeyEvent::kRightSuper, true, true}));
}

TEST_F(KeyMonitorEvdevTest, AKeyboardUnpluggedWhileAKeyIsDownReleasesIt) {
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 1));
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(devices.unplug("event0"));
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(seen.back(), (KeyEvent{KeyEvent::kRightAlt, false, true}));
  // Plugged in again under the same name, it is read again.
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", KEY_A, 1));
  ASSERT_TRUE(waitForEvents(3));
}

TEST_F(KeyMonitorEvdevTest, LostRecordsAreMadeUpFromTheDevicesKeyState) {
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 1));
  ASSERT_TRUE(waitForEvents(1));
  // Right Alt came up and Shift went down while the records were being dropped.
  ASSERT_TRUE(devices.setState("event0", KEY_RIGHTALT, false));
  ASSERT_TRUE(devices.setState("event0", KEY_LEFTSHIFT, true));
  ASSERT_TRUE(devices.dropped("event0"));
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(seen[1], (KeyEvent{KEY_LEFTSHIFT + 8, true, true}));
  EXPECT_EQ(seen[2], (KeyEvent{KeyEvent::kRightAlt, false, true}));
}

TEST_F(KeyMonitorEvdevTest, PointersAndRefusedDevicesAreLeftOut) {
  ASSERT_TRUE(devices.add("event0", "mouse"));
  ASSERT_TRUE(devices.add("event1", "keyboard"));
  ASSERT_TRUE(devices.lock("event1"));
  ASSERT_TRUE(devices.add("event2", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event2", 1));
  // The start looked at every device before it returned.
  EXPECT_EQ(devices.readers("event0"), 0);
  EXPECT_EQ(devices.readers("event1"), 0);
  ASSERT_TRUE(devices.key("event2", KEY_A, 1));
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(KeyMonitorEvdevTest, NothingArrivesAfterStop) {
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  startWatching();
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", KEY_A, 1));
  // The event may be posted already; stop() still keeps it from arriving.
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  monitor.stop();
  executor.runUntilIdle();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(devices.waitForReaders("event0", 0));
}

TEST_F(KeyMonitorEvdevTest, AFolderThatCannotBeFollowedFailsTheStart) {
  KeyMonitorEvdev missing(executor, devices.folder() + "/none");
  EXPECT_FALSE(missing.start([](KeyEvent) {}).ok());
}

struct FnCase {
  std::vector<const char*> kinds;
  bool seen;
};

class KeyMonitorEvdevFn : public KeyMonitorEvdevTest, public ::testing::WithParamInterface<FnCase> {};

TEST_P(KeyMonitorEvdevFn, FnCanBeSeenWhereAKeyboardReportsIt) {
  int n = 0;
  for (const char* kind : GetParam().kinds) ASSERT_TRUE(devices.add("event" + std::to_string(n++), kind));
  EXPECT_EQ(monitor.canSee(HotkeyKey::fn), GetParam().seen);
  startWatching();
  for (int i = 0; i < n; ++i) {
    if (std::string(GetParam().kinds[static_cast<std::size_t>(i)]) != "mouse") {
      ASSERT_TRUE(devices.waitForReaders("event" + std::to_string(i), 1));
    }
  }
  EXPECT_EQ(monitor.canSee(HotkeyKey::fn), GetParam().seen);
  EXPECT_TRUE(monitor.canSee(HotkeyKey::rightOption));
}

INSTANTIATE_TEST_SUITE_P(Keyboards, KeyMonitorEvdevFn,
                         ::testing::Values(FnCase{{}, false}, FnCase{{"keyboard", "mouse"}, false},
                                           FnCase{{"keyboard", "fn-keyboard"}, true}));

TEST_F(KeyMonitorEvdevTest, FnGoesWithTheLastKeyboardThatReportsIt) {
  startWatching();
  ASSERT_TRUE(devices.add("event0", "fn-keyboard"));
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(runUntil(executor, [&] { return monitor.canSee(HotkeyKey::fn); }));
  ASSERT_TRUE(devices.unplug("event0"));
  EXPECT_TRUE(runUntil(executor, [&] { return !monitor.canSee(HotkeyKey::fn); }));
}

TEST_F(KeyMonitorEvdevTest, DevicesCanBeReadOnlyWhenOneOpens) {
  EXPECT_FALSE(KeyMonitorEvdev::canReadDevices(devices.folder()));
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  ASSERT_TRUE(devices.lock("event0"));
  EXPECT_FALSE(KeyMonitorEvdev::canReadDevices(devices.folder()));
  ASSERT_TRUE(devices.add("event1", "keyboard"));
  EXPECT_TRUE(KeyMonitorEvdev::canReadDevices(devices.folder()));
}

}  // namespace
}  // namespace vuro

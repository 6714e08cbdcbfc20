// The same expectations of the in-memory doubles and the real backends, so the doubles the
// unit tests rely on cannot drift from what the desktop does.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/qt/ClipboardQt.h"
#include "platform/linux/KeyMonitorXi2.h"
#include "tests/platform/desktop/DesktopSession.h"
#include "tests/support/Async.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "vuro_desktop_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// --- clipboard -----------------------------------------------------------------------------

struct ClipboardBackend {
  const char* name;
  std::function<std::unique_ptr<Clipboard>()> make;
};

class ClipboardContract : public ::testing::TestWithParam<ClipboardBackend> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(testing::desktopReady(&why)) << why;
    application();
    clipboard = GetParam().make();
  }
  std::unique_ptr<Clipboard> clipboard;
};

TEST_P(ClipboardContract, GivesBackEveryFormatWritten) {
  ClipboardContent content{{{"text/plain", "Gr\u00FC\u00DFe \U0001F3A4"}, {"application/x-vuro-test", "\x01\x02raw"}}};
  ASSERT_TRUE(clipboard->write(content));
  auto back = clipboard->read();
  for (const auto& [type, data] : content.formats) {
    ASSERT_TRUE(back.find(type)) << type;
    EXPECT_EQ(*back.find(type), data) << type;
  }
}

TEST_P(ClipboardContract, EveryChangeRaisesTheCount) {
  auto start = clipboard->changeCount();
  ASSERT_TRUE(clipboard->write(ClipboardContent{{{"text/plain", "one"}}}));
  auto afterWrite = clipboard->changeCount();
  EXPECT_GT(afterWrite, start);
  clipboard->clear();
  EXPECT_GT(clipboard->changeCount(), afterWrite);
  EXPECT_FALSE(clipboard->read().find("text/plain"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ClipboardContract,
                         ::testing::Values(ClipboardBackend{"fake", [] { return std::unique_ptr<Clipboard>(new FakeClipboard); }},
                                           ClipboardBackend{"qt", [] { return std::unique_ptr<Clipboard>(new ClipboardQt); }}),
                         [](const auto& backend) { return std::string(backend.param.name); });

// --- key monitor ---------------------------------------------------------------------------

// A backend and a way to move its keys: the fake scripts them, the real one gets XTest.
struct KeyRig {
  virtual ~KeyRig() = default;
  virtual KeyMonitor& monitor() = 0;
  virtual void key(int code, bool down) = 0;
};
struct FakeRig final : KeyRig {
  explicit FakeRig(Executor& e) : fake(e) {}
  KeyMonitor& monitor() override { return fake; }
  void key(int code, bool down) override { down ? fake.down(code) : fake.up(code); }
  FakeKeyMonitor fake;
};
struct RealRig final : KeyRig {
  explicit RealRig(Executor& e) : real(e) {}
  KeyMonitor& monitor() override { return real; }
  void key(int code, bool down) override { keyboard.key(code, down); }
  KeyMonitorXi2 real;
  testing::Keyboard keyboard;
};

struct KeyBackend {
  const char* name;
  std::function<std::unique_ptr<KeyRig>(Executor&)> make;
};

class KeyMonitorContract : public ::testing::TestWithParam<KeyBackend> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(testing::desktopReady(&why)) << why;
    rig = GetParam().make(executor);
    auto started = rig->monitor().start([this](KeyEvent e) { events.push_back(e); });
    ASSERT_TRUE(started) << started.failure().description();
  }
  bool seen(std::size_t n) {
    return testing::runUntil(executor, [&] { return events.size() >= n; }, 3s);
  }

  ManualExecutor executor;
  std::unique_ptr<KeyRig> rig;
  std::vector<KeyEvent> events;
};

TEST_P(KeyMonitorContract, KeysArriveInOrderThroughTheExecutorWithTheirKind) {
  rig->key(108, true);
  rig->key(38, true);
  rig->key(38, false);
  rig->key(108, false);
  // Nothing runs inline: only the executor delivers.
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(seen(4));
  EXPECT_EQ(events, (std::vector<KeyEvent>{{108, true, true}, {38, true, false}, {38, false, false}, {108, false, true}}));
}

TEST_P(KeyMonitorContract, NothingArrivesAfterStop) {
  rig->key(50, true);
  rig->key(50, false);
  // Both posted, neither run yet.
  ASSERT_TRUE(testing::waitUntil([&] { return executor.pending() >= 2; }, 3s));
  rig->monitor().stop();
  executor.runUntilIdle();
  EXPECT_TRUE(events.empty());
}

TEST_P(KeyMonitorContract, TheRightHandModifiersCanBeSeen) {
  EXPECT_TRUE(rig->monitor().canSee(HotkeyKey::rightOption));
  EXPECT_TRUE(rig->monitor().canSee(HotkeyKey::rightCommand));
}

// X carries keycodes up to 255 only: a keyboard's fn never reaches it, so it is never offered.
TEST(KeyMonitorXi2Keys, FnCannotBeSeenOnX) {
  ManualExecutor executor;
  KeyMonitorXi2 monitor(executor);
  EXPECT_FALSE(monitor.canSee(HotkeyKey::fn));
}

INSTANTIATE_TEST_SUITE_P(Backends, KeyMonitorContract,
                         ::testing::Values(KeyBackend{"fake", [](Executor& e) { return std::unique_ptr<KeyRig>(new FakeRig(e)); }},
                                           KeyBackend{"xi2", [](Executor& e) { return std::unique_ptr<KeyRig>(new RealRig(e)); }}),
                         [](const auto& backend) { return std::string(backend.param.name); });

}  // namespace
}  // namespace vuro

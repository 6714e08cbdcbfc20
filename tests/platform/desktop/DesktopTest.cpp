#include <gio/gio.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <array>
#include <bitset>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "core/async/TaskScope.h"
#include "dictation/FocusContext.h"
#include "dictation/Hotkey.h"
#include "dictation/Inserter.h"
#include "platform/linux/AccessibilityAtspi.h"
#include "platform/qt/ClipboardQt.h"
#include "platform/linux/KeyMonitorXi2.h"
#include "platform/linux/KeySynthXTest.h"
#include "tests/platform/desktop/DesktopSession.h"
#include "tests/support/Async.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;
using testing::FieldWindow;
using testing::waitUntil;

constexpr int kRightAlt = 108, kLetterA = 38;

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(testing::desktopReady(&why)) << why;
  }
  ManualExecutor executor;
};

// A task whose work happens on other threads: run the executor until it ends.
template <class T>
std::optional<T> await(ManualExecutor& executor, Task<T> task) {
  std::optional<T> out;
  TaskScope scope(executor);
  scope.spawn(testing::into(std::move(task), &out));
  testing::runUntil(executor, [&] { return out.has_value(); }, 5s);
  return out;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// --- keys --------------------------------------------------------------------------------

class KeysTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(keyboard.ready());
    hotkey.onPress = [this](HotkeyKey k) { events.push_back("press " + rawValue(k)); };
    hotkey.onRelease = [this](HotkeyKey k) { events.push_back("release " + rawValue(k)); };
    hotkey.onOtherKey = [this] { events.push_back("other"); };
    auto started = hotkey.start();
    ASSERT_TRUE(started) << started.failure().description();
  }
  bool seen(std::size_t n) {
    return testing::runUntil(executor, [&] { return events.size() >= n; }, 3s);
  }

  testing::Keyboard keyboard;
  KeyMonitorXi2 monitor{executor};
  Hotkey hotkey{executor, monitor, [] { return std::vector<HotkeyKey>{HotkeyKey::rightOption, HotkeyKey::fn}; }};
  std::vector<std::string> events;
};

TEST_F(KeysTest, SeesTheRightAltHeldWhileAnotherWindowHasTheFocus) {
  FieldWindow window;
  ASSERT_TRUE(window.ready());
  ASSERT_TRUE(window.focus("field"));
  keyboard.key(kRightAlt, true);
  ASSERT_TRUE(seen(1));
  keyboard.key(kLetterA, true);
  keyboard.key(kLetterA, false);
  keyboard.key(kRightAlt, false);
  // A second tap after it: anything the first one still had on its way arrives before this.
  keyboard.key(kRightAlt, true);
  keyboard.key(kRightAlt, false);
  ASSERT_TRUE(seen(5));
  EXPECT_EQ(events, (std::vector<std::string>{"press rightOption", "other", "release rightOption", "press rightOption",
                                              "release rightOption"}));
}

TEST_F(KeysTest, AKeyStillHeldIsNotTakenForReleasedWhenItsStateIsChecked) {
  keyboard.key(kRightAlt, true);
  ASSERT_TRUE(seen(1));
  // Past a couple of re-checks of the keyboard's state, which its thread makes on the real
  // clock: the time passing is what is tested here.
  testing::runFor(executor, KeyMonitorXi2::kRecheck * 3);
  EXPECT_EQ(events, std::vector<std::string>{"press rightOption"});
  keyboard.key(kRightAlt, false);
  ASSERT_TRUE(seen(2));
  EXPECT_EQ(events.back(), "release rightOption");
}

TEST_F(KeysTest, RestartingWhileHeldEndsThePressAndKeepsWatching) {
  keyboard.key(kRightAlt, true);
  ASSERT_TRUE(seen(1));
  ASSERT_TRUE(hotkey.start());
  ASSERT_TRUE(seen(2));
  keyboard.key(kRightAlt, false);
  keyboard.key(kRightAlt, true);
  keyboard.key(kRightAlt, false);
  ASSERT_TRUE(seen(4));
  EXPECT_EQ(events, (std::vector<std::string>{"press rightOption", "other", "press rightOption", "release rightOption"}));
}

TEST(KeyMonitorXi2, ReleasesTheServerNeverReportedAreFoundInItsKeymap) {
  std::bitset<256> down;
  down.set(108).set(38).set(255);
  std::array<char, 32> keymap{};
  keymap[38 / 8] = static_cast<char>(1 << (38 % 8));  // only the letter is still down
  EXPECT_EQ(KeyMonitorXi2::missedReleases(down, keymap), (std::vector<int>{108, 255}));
  EXPECT_EQ(down.count(), 1u);
  EXPECT_TRUE(down.test(38));
  // Asked again, nothing more is missed.
  EXPECT_TRUE(KeyMonitorXi2::missedReleases(down, keymap).empty());
  keymap.fill(static_cast<char>(0xFF));
  down.set(134);
  EXPECT_TRUE(KeyMonitorXi2::missedReleases(down, keymap).empty());
}

TEST_F(DesktopTest, WithoutADisplayTheKeysCannotBeWatched) {
  KeyMonitorXi2 monitor{executor, ":987"};
  auto started = monitor.start([](KeyEvent) {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.failure().description(), "no X display :987");
}

// --- the focused field ---------------------------------------------------------------------

class FocusedFieldTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(window.ready()) << "the test window did not start";
  }
  std::optional<FocusContext> capture(int limit = FocusContext::kDictationSelectionLimit) {
    auto c = await(executor, FocusContext::capture(accessibility, limit));
    EXPECT_TRUE(c) << "the capture never ended";
    return c ? *c : std::nullopt;
  }

  AccessibilityAtspi accessibility{executor};
  FieldWindow window;
};

TEST_F(FocusedFieldTest, ReadsTheTextAroundTheCaretAndTheSelection) {
  ASSERT_TRUE(window.focus("field"));
  ASSERT_EQ(window.send("set field " + FieldWindow::json("Hello big world")), "ok");
  ASSERT_EQ(window.send("select field 6 9"), "ok");
  auto started = std::chrono::steady_clock::now();
  auto c = capture();
  std::printf("snapshot of a GTK field: %.1f ms\n", ms(std::chrono::steady_clock::now() - started));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->appName, "vuro-test-field");  // GTK names the application by its program name
  EXPECT_FALSE(c->bundleID.empty());
  EXPECT_EQ(c->windowTitle, "Test field");
  EXPECT_EQ(c->role, "text");
  EXPECT_EQ(c->label, "Message");
  EXPECT_EQ(c->textBefore, "Hello ");
  EXPECT_EQ(c->selectedText, "big");
  EXPECT_EQ(c->textAfter, " world");
  EXPECT_FALSE(c->isSecure);
  EXPECT_FALSE(c->isSelectionCut);

  // GTK counts code points: the caret after the microphone is at 7, and the field cuts there.
  ASSERT_EQ(window.send("set field " + FieldWindow::json("Gr\u00FC\u00DFe \U0001F3A4 und mehr")), "ok");
  ASSERT_EQ(window.send("select field 7 7"), "ok");
  c = capture();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->textBefore, "Gr\u00FC\u00DFe \U0001F3A4");
  EXPECT_FALSE(c->selectedText);
  EXPECT_EQ(c->textAfter, " und mehr");
}

// The program's main loop runs GLib's default context on another thread. AT-SPI opens its
// direct connection to the window there; the main loop must not take the answers the reads
// wait for (each would then be seen only when its call's time-out ends, and a capture of
// several reads would run out of time).
TEST_F(FocusedFieldTest, AMainLoopOnTheDefaultContextTakesNoAnswerOfTheReads) {
  struct MainLoop {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread thread{[this] { g_main_loop_run(loop); }};
    ~MainLoop() {
      g_main_loop_quit(loop);
      thread.join();
      g_main_loop_unref(loop);
    }
  } mainLoop;
  ASSERT_TRUE(window.focus("field"));
  ASSERT_EQ(window.send("set field " + FieldWindow::json("Hello big world")), "ok");
  ASSERT_EQ(window.send("select field 6 9"), "ok");
  double slowest = 0;
  for (int i = 0; i < 10; ++i) {
    auto started = std::chrono::steady_clock::now();
    auto c = capture();
    slowest = std::max(slowest, ms(std::chrono::steady_clock::now() - started));
    ASSERT_TRUE(c) << "capture " << i;
    EXPECT_EQ(c->textBefore, "Hello ") << "capture " << i;
    EXPECT_EQ(c->selectedText, "big") << "capture " << i;
    EXPECT_EQ(c->textAfter, " world") << "capture " << i;
  }
  std::printf("slowest of ten snapshots beside a main loop: %.1f ms\n", slowest);
}

TEST_F(FocusedFieldTest, APasswordFieldIsKnownAndNothingOfItIsRead) {
  ASSERT_EQ(window.send("set secret " + FieldWindow::json("hunter2")), "ok");
  ASSERT_TRUE(window.focus("secret"));
  auto c = capture();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->isSecure);
  EXPECT_EQ(c->role, "password text");
  EXPECT_FALSE(c->label || c->textBefore || c->selectedText || c->textAfter);
  EXPECT_EQ(await(executor, FocusContext::isSecureField(accessibility)), std::optional<bool>(true));
  ASSERT_TRUE(window.focus("field"));
  EXPECT_EQ(await(executor, FocusContext::isSecureField(accessibility)), std::optional<bool>(false));
}

// A program that shows nothing to the accessibility layer (a terminal, many others) is in front,
// while an accessible one waits behind it: there is no snapshot, and no password field.
TEST_F(DesktopTest, AnApplicationWithoutAccessibilityGivesNoSnapshotAndNoPasswordField) {
  AccessibilityAtspi accessibility{executor};
  FieldWindow behind;
  ASSERT_TRUE(behind.ready());
  ASSERT_EQ(behind.send("set secret " + FieldWindow::json("hunter2")), "ok");
  ASSERT_TRUE(behind.focus("secret"));
  // Seen on the bus first, so its absence below is not a slow start.
  testing::setActiveWindow(behind.xid());
  auto seen = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
  ASSERT_TRUE(seen && *seen && (*seen)->isSecure);

  FieldWindow front(FieldWindow::Toolkit::gtkWithoutAccessibility);
  ASSERT_TRUE(front.ready());
  ASSERT_TRUE(front.focus("secret"));
  testing::setActiveWindow(front.xid());
  auto c = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
  auto secure = await(executor, FocusContext::isSecureField(accessibility));
  testing::setActiveWindow(0);
  ASSERT_TRUE(c) << "the capture never ended";
  EXPECT_FALSE(*c);
  EXPECT_EQ(secure, std::optional<bool>(false));
}

// A busy application's password field that says what kind of field it is only after the
// capture's deadline: it counts as a password field, and nothing of it is read.
TEST_F(DesktopTest, AFieldWhoseKindAnswersAfterTheDeadlineIsAPasswordField) {
  // As the program's own: GLib's default context runs, so the calls given up on are ended
  // when their late answers come.
  struct MainLoop {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread thread{[this] { g_main_loop_run(loop); }};
    ~MainLoop() {
      g_main_loop_quit(loop);
      thread.join();
      g_main_loop_unref(loop);
    }
  } mainLoop;
  AccessibilityAtspi accessibility{executor};
  // A window of its own for each read: one that has been late once answers late for a while.
  auto lateWindow = [] {
    auto window = std::make_unique<FieldWindow>(FieldWindow::Toolkit::gtkLate);
    if (!window->ready()) return std::unique_ptr<FieldWindow>();
    if (window->send("set secret " + FieldWindow::json("hunter2")) != "ok" || !window->focus("secret")) return std::unique_ptr<FieldWindow>();
    testing::setActiveWindow(window->xid());
    return window;
  };
  {
    // In time, it is known for what it is.
    auto window = lateWindow();
    ASSERT_TRUE(window);
    auto known = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
    ASSERT_TRUE(known && *known);
    EXPECT_TRUE((*known)->isSecure);
    EXPECT_EQ((*known)->role, "password text");
    ASSERT_EQ(window->send("late on"), "ok");
    auto c = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
    ASSERT_TRUE(c && *c) << "the window was not found";
    EXPECT_TRUE((*c)->isSecure);
    EXPECT_FALSE((*c)->role);
    EXPECT_FALSE((*c)->label || (*c)->textBefore || (*c)->selectedText || (*c)->textAfter);
    ASSERT_EQ(window->send("late off"), "ok");  // answered once the late answers are given
  }
  {
    auto window = lateWindow();
    ASSERT_TRUE(window);
    // Seen once in time: the window is on the bus, the one in front.
    ASSERT_EQ(await(executor, FocusContext::isSecureField(accessibility)), std::optional<bool>(true));
    ASSERT_EQ(window->send("late on"), "ok");
    EXPECT_EQ(await(executor, FocusContext::isSecureField(accessibility)), std::optional<bool>(true));
    ASSERT_EQ(window->send("late off"), "ok");
  }
  testing::setActiveWindow(0);
}

TEST_F(DesktopTest, ReadsAQtFieldInItsOwnUnits) {
  AccessibilityAtspi accessibility{executor};
  FieldWindow window(FieldWindow::Toolkit::qt);
  ASSERT_TRUE(window.ready()) << "the Qt test window did not start";
  ASSERT_EQ(window.send("set field " + FieldWindow::json("Gr\u00FC\u00DFe \U0001F3A4 und mehr")), "ok");
  // UTF-16: the microphone takes two units, so the word after it starts at 9.
  ASSERT_EQ(window.send("select field 9 12"), "ok");
  ASSERT_TRUE(window.focus("field"));
  std::optional<FocusContext> c;
  // Qt shows a new window on the accessibility bus a moment after it maps it (seconds on a
  // loaded machine).
  ASSERT_TRUE(waitUntil(
      [&] {
        c = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit)).value_or(std::nullopt);
        return c && c->textBefore;
      },
      15s));
  EXPECT_EQ(c->appName, "vuro-qt-field");
  EXPECT_EQ(c->windowTitle, "Qt test field");
  EXPECT_EQ(c->textBefore, "Gr\u00FC\u00DFe \U0001F3A4 ");
  EXPECT_EQ(c->selectedText, "und");
  EXPECT_EQ(c->textAfter, " mehr");

  ASSERT_TRUE(window.focus("secret"));
  ASSERT_TRUE(waitUntil(
      [&] {
        c = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit)).value_or(std::nullopt);
        return c && c->isSecure;
      },
      5s));
  EXPECT_FALSE(c->textBefore || c->selectedText || c->textAfter);
}

TEST_F(DesktopTest, ApplicationsThatHangDoNotHoldTheCaptureUp) {
  AccessibilityAtspi accessibility{executor};
  // Four applications on the bus before the one in front, all stopped: each would cost a
  // call's whole time-out if it were asked, more than the capture's deadline in all.
  std::vector<std::unique_ptr<FieldWindow>> hung;
  for (int i = 0; i < 4; ++i) {
    hung.push_back(std::make_unique<FieldWindow>());
    ASSERT_TRUE(hung.back()->ready());
  }
  FieldWindow window;
  ASSERT_TRUE(window.ready());
  ASSERT_TRUE(window.focus("field"));
  ASSERT_EQ(window.send("set field " + FieldWindow::json("in front")), "ok");
  ASSERT_EQ(window.send("select field 8 8"), "ok");
  for (auto& h : hung) h->pause();
  testing::setActiveWindow(window.xid());
  auto started = std::chrono::steady_clock::now();
  auto c = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
  std::printf("snapshot with four hung applications on the bus: %.1f ms\n", ms(std::chrono::steady_clock::now() - started));
  testing::setActiveWindow(0);
  for (auto& h : hung) h->resume();
  ASSERT_TRUE(c && *c);
  EXPECT_EQ((*c)->textBefore, "in front");
}

void setBusSwitch(bool on) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_TRUE(bus);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  ASSERT_TRUE(reply);
  g_variant_unref(reply);
  g_object_unref(bus);
}

TEST_F(DesktopTest, TrustFollowsTheAccessibilitySwitchAndAskingTurnsItOn) {
  AccessibilityAtspi accessibility{executor};
  std::vector<bool> told;
  Subscription watch = accessibility.trustChanged.connect([&](bool trusted) { told.push_back(trusted); });
  // The answer never waits for the bus: the first one is the reading not yet made.
  EXPECT_FALSE(accessibility.trusted());
  // A reading is one short bus call that a loaded machine may let time out (announced as a
  // false one): wait for the last announcement to be the expected one.
  auto announced = [&](bool expected) {
    return testing::runUntil(executor, [&] { return !told.empty() && told.back() == expected; }, 5s);
  };
  EXPECT_TRUE(announced(true));
  EXPECT_TRUE(accessibility.trusted());
  // Turned off by someone else: announced without anyone asking.
  setBusSwitch(false);
  EXPECT_TRUE(announced(false));
  EXPECT_FALSE(accessibility.trusted());
  accessibility.requestTrust();
  EXPECT_TRUE(announced(true));
  EXPECT_TRUE(accessibility.trusted());
  setBusSwitch(true);
}

// --- the paste -----------------------------------------------------------------------------

// Forwards to the real facilities and keeps the time each kind of call took, for the figures
// the paste test prints.
struct Timings {
  std::chrono::steady_clock::duration read{}, write{}, keys{};
};
class TimedClipboard final : public Clipboard {
 public:
  TimedClipboard(Clipboard& real, Timings& t) : m_real(real), m_t(t) {}
  ClipboardContent read() override {
    auto start = std::chrono::steady_clock::now();
    auto c = m_real.read();
    m_t.read += std::chrono::steady_clock::now() - start;
    return c;
  }
  Result<void> write(ClipboardContent content) override {
    auto start = std::chrono::steady_clock::now();
    auto r = m_real.write(std::move(content));
    m_t.write += std::chrono::steady_clock::now() - start;
    return r;
  }
  void clear() override { m_real.clear(); }
  std::uint64_t changeCount() const override { return m_real.changeCount(); }

 private:
  Clipboard& m_real;
  Timings& m_t;
};
class TimedKeys final : public KeySynth {
 public:
  TimedKeys(KeySynth& real, Timings& t) : m_real(real), m_t(t) {}
  Result<void> pressPaste() override {
    auto start = std::chrono::steady_clock::now();
    auto r = m_real.pressPaste();
    m_t.keys += std::chrono::steady_clock::now() - start;
    return r;
  }

 private:
  KeySynth& m_real;
  Timings& m_t;
};

class DesktopPasteTest : public FocusedFieldTest {
 protected:
  static void SetUpTestSuite() {
    if (!testing::desktopReady()) return;
    static int argc = 1;
    static char name[] = "vuro_desktop_tests";
    static char* argv[] = {name, nullptr};
    s_app = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_app;
    s_app = nullptr;
  }
  void SetUp() override {
    FocusedFieldTest::SetUp();
    ASSERT_TRUE(s_app);
    clipboard.emplace();
    timedClipboard.emplace(*clipboard, timings);
    inserter.emplace(executor, *timedClipboard, timedKeys);
  }
  void TearDown() override {
    inserter.reset();
    timedClipboard.reset();
    clipboard.reset();
  }
  static void pump() { QCoreApplication::processEvents(); }
  // The window's copy has reached us: readable, and its notice handled by Qt's loop, as it
  // would be long before a running application pastes.
  bool heardOfTheCopy() {
    std::uint64_t before = clipboard->changeCount();
    return waitUntil([&] { return clipboard->changeCount() != before && clipboard->read().find("text/plain"); }, 3s, pump);
  }
  std::optional<std::string> fieldText() {
    auto answer = window.send("get field", pump);
    if (!answer) return std::nullopt;
    auto value = nlohmann::json::parse(*answer, nullptr, false);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }

  static inline QGuiApplication* s_app = nullptr;
  std::optional<ClipboardQt> clipboard;
  KeySynthXTest keys;
  Timings timings;
  std::optional<TimedClipboard> timedClipboard;
  TimedKeys timedKeys{keys, timings};
  std::optional<Inserter> inserter;
};

TEST_F(DesktopPasteTest, LandsInTheFieldAndTheUsersClipboardComesBack) {
  ASSERT_TRUE(window.focus("field"));
  ASSERT_EQ(window.send("set field " + FieldWindow::json("Dear Anna, ")), "ok");
  ASSERT_EQ(window.send("select field 11 11"), "ok");
  // The user's clipboard belongs to another application.
  ASSERT_EQ(window.send("copy " + FieldWindow::json("the user's own words")), "ok");
  ASSERT_TRUE(heardOfTheCopy());

  auto t0 = std::chrono::steady_clock::now();
  auto context = await(executor, FocusContext::capture(accessibility, FocusContext::kDictationSelectionLimit));
  auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(context && *context);
  std::string text = Inserter::spaced("thank you", (*context)->textBefore, (*context)->textAfter);
  auto pasted = inserter->paste(text);
  auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(pasted) << pasted.failure().description();
  ASSERT_TRUE(waitUntil([&] { return fieldText() == "Dear Anna, thank you"; }, 5s, pump)) << fieldText().value_or("?");
  auto t3 = std::chrono::steady_clock::now();
  std::printf(
      "paste path: snapshot %.2f ms; paste %.2f ms = saving the user's clipboard %.2f ms + taking it %.2f ms + "
      "Ctrl+V %.2f ms; then until the text is in the field %.2f ms\n",
      ms(t1 - t0), ms(t2 - t1), ms(timings.read), ms(timings.write), ms(timings.keys), ms(t3 - t2));

  // While the paste is on the clipboard it is marked for the clipboard managers.
  auto ours = clipboard->read();
  ASSERT_TRUE(ours.find(Inserter::kManagerHint));
  EXPECT_EQ(*ours.find(Inserter::kManagerHint), "secret");

  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_EQ(window.send("clipboard", pump), FieldWindow::json("the user's own words"));
  // What was put back is the owner's data, not the selection protocol's bookkeeping.
  std::vector<std::string> restored;
  for (const auto& format : clipboard->read().formats) restored.push_back(format.first);
  EXPECT_EQ(restored, (std::vector<std::string>{"text/plain", "text/plain;charset=utf-8"}));
}

TEST_F(DesktopPasteTest, TwoPastesInQuickSuccessionKeepTheUsersClipboard) {
  ASSERT_TRUE(window.focus("field"));
  ASSERT_EQ(window.send("set field " + FieldWindow::json("")), "ok");
  ASSERT_EQ(window.send("copy " + FieldWindow::json("kept")), "ok");
  ASSERT_TRUE(heardOfTheCopy());
  ASSERT_TRUE(inserter->paste("one "));
  ASSERT_TRUE(waitUntil([&] { return fieldText() == "one "; }, 5s, pump));
  executor.advanceBy(400ms);
  ASSERT_TRUE(inserter->paste("two"));
  ASSERT_TRUE(waitUntil([&] { return fieldText() == "one two"; }, 5s, pump));
  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_EQ(window.send("clipboard", pump), FieldWindow::json("kept"));
}

// --- key synthesis failures ------------------------------------------------------------

TEST_F(DesktopTest, APasteWithoutXTestIsAFailure) {
  testing::PrivateXServer server(/*withXTest=*/false);
  ASSERT_FALSE(server.display().empty());
  KeySynthXTest keys(server.display());
  auto pressed = keys.pressPaste();
  ASSERT_FALSE(pressed);
  EXPECT_EQ(pressed.failure().description(), "the X server has no XTest extension");
}

TEST_F(DesktopTest, APasteAfterTheDisplayWentAwayIsAFailureNotACrash) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  KeySynthXTest keys(server.display());
  ASSERT_TRUE(keys.pressPaste());
  server.kill();
  auto pressed = keys.pressPaste();
  ASSERT_FALSE(pressed);
  EXPECT_EQ(pressed.failure().description(), "the X display went away");
}

}  // namespace
}  // namespace vuro

// The Wayland backends against a real headless compositor (sway) with GTK and Qt fields as
// Wayland clients, and the dictation keys and paste end to end.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <optional>
#include <string>

#include "core/async/ManualExecutor.h"
#include "dictation/Hotkey.h"
#include "dictation/Inserter.h"
#include "platform/linux/AccessibilityAtspi.h"
#include "platform/linux/ClipboardDataControl.h"
#include "platform/linux/KeyMonitorEvdev.h"
#include "platform/linux/KeySynthVirtualKeyboard.h"
#include "tests/support/Async.h"
#include "tests/support/evdev/FakeEvdev.h"
#include "tests/platform/wayland/WaylandSession.h"

namespace vuro {
namespace {

using testing::WaylandWindow;

// One virtual keyboard for the whole suite: the seat needs a current keyboard for any window
// to hold the focus (and to be active on AT-SPI), and each new one makes the focus flicker.
KeySynthVirtualKeyboard* keyboard = nullptr;

class WaylandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!testing::waylandReady(&why)) return;
    keyboard = new KeySynthVirtualKeyboard;
    // With nothing focused the keys go nowhere; the keyboard is the seat's from now on.
    (void)keyboard->pressPaste();
  }
  static void TearDownTestSuite() {
    delete keyboard;
    keyboard = nullptr;
  }
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(testing::waylandReady(&why)) << why;
    ASSERT_TRUE(keyboard);
  }

  static std::optional<std::string> pasted() { return testing::run({"wl-paste", "--no-newline"}); }

  ManualExecutor executor;
};

TEST_F(WaylandTest, TheClipboardIsTakenWithEveryFormatAndTheManagersHint) {
  ClipboardDataControl clipboard;
  ASSERT_TRUE(clipboard.offered());
  const auto before = clipboard.changeCount();
  ClipboardContent content{{{"text/plain", "dictated words"}, {Inserter::kManagerHint, "secret"}}};
  ASSERT_TRUE(clipboard.write(content).ok());
  EXPECT_GT(clipboard.changeCount(), before);
  EXPECT_EQ(pasted(), "dictated words");
  auto types = testing::run({"wl-paste", "--list-types"});
  ASSERT_TRUE(types);
  for (const char* type : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING", Inserter::kManagerHint})
    EXPECT_NE(types->find(type), std::string::npos) << type;
  EXPECT_EQ(testing::run({"wl-paste", "--no-newline", "--type", Inserter::kManagerHint}), "secret");
  // Our own content reads back as written, without asking ourselves through the compositor.
  EXPECT_EQ(clipboard.read(), content);
}

TEST_F(WaylandTest, AnotherClientsCopyIsSeenAndRead) {
  ClipboardDataControl clipboard;
  ASSERT_TRUE(clipboard.write(ClipboardContent{{{"text/plain", "ours"}}}).ok());
  const auto before = clipboard.changeCount();
  ASSERT_TRUE(testing::copyElsewhere("copied elsewhere"));
  ASSERT_TRUE(testing::waitUntil([&] { return clipboard.changeCount() > before; }));
  ClipboardContent read = clipboard.read();
  ASSERT_NE(read.find("text/plain"), nullptr);
  EXPECT_EQ(*read.find("text/plain"), "copied elsewhere");
  // One text, under its plain name: the other names are derived again when it is written back.
  EXPECT_EQ(read.find("UTF8_STRING"), nullptr);
  EXPECT_EQ(read.find("text/plain;charset=utf-8"), nullptr);
}

TEST_F(WaylandTest, ClearingLeavesTheClipboardEmpty) {
  ClipboardDataControl clipboard;
  ASSERT_TRUE(clipboard.write(ClipboardContent{{{"text/plain", "gone soon"}}}).ok());
  clipboard.clear();
  EXPECT_TRUE(clipboard.read().empty());
  EXPECT_NE(pasted(), "gone soon");
}

class WaylandFieldTest : public WaylandTest, public ::testing::WithParamInterface<WaylandWindow::Toolkit> {};

TEST_P(WaylandFieldTest, CtrlVFromTheVirtualKeyboardPastesIntoTheFocusedField) {
  WaylandWindow window(GetParam());
  ASSERT_TRUE(window.ready());
  ASSERT_TRUE(window.focus("field"));
  ClipboardDataControl clipboard;
  ASSERT_TRUE(clipboard.write(ClipboardContent{{{"text/plain", "pasted words"}}}).ok());
  ASSERT_TRUE(keyboard->pressPaste().ok());
  EXPECT_TRUE(testing::waitUntil([&] { return window.text("field") == "pasted words"; }));
}

TEST_P(WaylandFieldTest, TheFrontApplicationIsTheOneWhoseFrameIsActive) {
  WaylandWindow gtk(WaylandWindow::Toolkit::gtk);
  WaylandWindow qt(WaylandWindow::Toolkit::qt);
  ASSERT_TRUE(gtk.ready() && qt.ready());
  WaylandWindow& front = GetParam() == WaylandWindow::Toolkit::gtk ? gtk : qt;
  WaylandWindow& back = GetParam() == WaylandWindow::Toolkit::gtk ? qt : gtk;
  // Both listed by the compositor first: a window mapped later would take the focus.
  ASSERT_TRUE(back.focus("field"));
  ASSERT_TRUE(front.focus("field"));
  ASSERT_TRUE(front.send("set field \"read me\"") == "ok");
  auto accessibility = AccessibilityAtspi::forWayland(executor, [] { return true; });
  struct Read {
    std::optional<FrontApp> app;
    std::optional<std::string> text;
  };
  auto read = [&] {
    auto out = std::make_shared<std::optional<Read>>();
    accessibility->read([out](FocusReader& reader) {
      Read r;
      r.app = reader.application();
      if (reader.findFocus())
        if (auto count = reader.characterCount()) r.text = reader.text(0, *count);
      *out = r;
    });
    EXPECT_TRUE(testing::waitUntil([&] { return out->has_value(); }));
    return out->value_or(Read{});
  };
  // The focus reaches the frame a few milliseconds after the compositor moves it.
  Read r;
  EXPECT_TRUE(testing::waitUntil([&] {
    r = read();
    return r.text == "read me";
  })) << (r.app ? r.app->name + " " + r.app->id : "no application") << ": " << r.text.value_or("(no text)");
  ASSERT_TRUE(r.app);
  const std::string program = GetParam() == WaylandWindow::Toolkit::gtk ? "python3" : "vuro_qt_field_window";
  EXPECT_NE(r.app->id.find(program), std::string::npos) << r.app->id;
}

INSTANTIATE_TEST_SUITE_P(Toolkits, WaylandFieldTest,
                         ::testing::Values(WaylandWindow::Toolkit::gtk, WaylandWindow::Toolkit::qt));

TEST_F(WaylandTest, TheTrustFollowsWhetherTheInputDevicesCanBeRead) {
  bool readable = false;
  auto accessibility = AccessibilityAtspi::forWayland(executor, [&readable] { return readable; });
  EXPECT_FALSE(accessibility->trusted());
  EXPECT_NE(accessibility->trustAdvice().find("sudo usermod -aG input $USER"), std::string::npos);
  readable = true;
  // The accessibility bus is on in this session: the devices were all that was missing.
  bool told = false;
  Subscription watch = accessibility->trustChanged.connect([&](bool trusted) { told = trusted; });
  accessibility->requestTrust();
  EXPECT_TRUE(testing::runUntil(executor, [&] { return told; }));
  EXPECT_TRUE(accessibility->trusted());
  EXPECT_EQ(accessibility->trustAdvice(), "");
}

// The dictation key held on an emulated keyboard, the words pasted through the virtual
// keyboard into a Wayland field, AT-SPI reading them there, and the user's clipboard back.
class WaylandEndToEnd : public WaylandFieldTest {};

TEST_P(WaylandEndToEnd, HoldTheKeyLetGoAndTheWordsLandInTheField) {
  testing::FakeEvdev devices;
  ASSERT_TRUE(devices.ready()) << devices.why();
  ASSERT_TRUE(devices.add("event0", "keyboard"));
  WaylandWindow window(GetParam());
  ASSERT_TRUE(window.ready());
  ASSERT_TRUE(window.focus("field"));
  ASSERT_TRUE(testing::copyElsewhere("the user's own"));

  KeyMonitorEvdev monitor(executor, devices.folder());
  ClipboardDataControl clipboard;
  Inserter inserter(executor, clipboard, *keyboard);
  Hotkey hotkey(executor, monitor, [] { return std::vector<HotkeyKey>{HotkeyKey::rightOption}; });
  std::vector<std::string> seen;
  hotkey.onPress = [&](HotkeyKey) { seen.push_back("press"); };
  hotkey.onRelease = [&](HotkeyKey) {
    seen.push_back("release");
    auto pasted = inserter.paste("hello from the keys");
    EXPECT_TRUE(pasted.ok()) << (pasted ? "" : pasted.failure().description());
  };
  ASSERT_TRUE(hotkey.start().ok());
  ASSERT_TRUE(devices.waitForReaders("event0", 1));
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 1));
  ASSERT_TRUE(devices.key("event0", KEY_RIGHTALT, 0));
  ASSERT_TRUE(testing::runUntil(executor, [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"press", "release"}));

  auto accessibility = AccessibilityAtspi::forWayland(executor, [] { return true; });
  std::optional<std::string> field;
  EXPECT_TRUE(testing::waitUntil([&] {
    auto out = std::make_shared<std::optional<std::string>>();
    auto done = std::make_shared<bool>(false);
    accessibility->read([out, done](FocusReader& reader) {
      // The front application first: the focus is looked for in its active window.
      if (reader.application() && reader.findFocus())
        if (auto count = reader.characterCount()) *out = reader.text(0, *count);
      *done = true;
    });
    (void)testing::waitUntil([&] { return *done; });
    field = *out;
    return field == "hello from the keys";
  })) << field.value_or("(nothing)");
  EXPECT_EQ(window.text("field"), "hello from the keys");

  executor.advanceBy(Inserter::kRestoreDelay);
  EXPECT_TRUE(testing::waitUntil([&] { return pasted() == "the user's own"; })) << pasted().value_or("(nothing)");
  hotkey.stop();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, WaylandEndToEnd,
                         ::testing::Values(WaylandWindow::Toolkit::gtk, WaylandWindow::Toolkit::qt));

}  // namespace
}  // namespace vuro

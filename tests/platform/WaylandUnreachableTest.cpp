// The Wayland backends where no compositor answers: clear failures, nothing blocks.
#include <gtest/gtest.h>

#include "platform/linux/ClipboardDataControl.h"
#include "platform/linux/KeySynthVirtualKeyboard.h"

namespace vuro {
namespace {

constexpr const char* kNoCompositor = "/nonexistent/wayland-9";

TEST(WaylandUnreachableTest, TheClipboardIsNotReachableAndGivesWay) {
  ClipboardDataControl clipboard(kNoCompositor);
  EXPECT_FALSE(clipboard.offered());
  EXPECT_FALSE(clipboard.reachable());
  EXPECT_TRUE(clipboard.read().empty());
  auto written = clipboard.write(ClipboardContent{{{"text/plain", "x"}}});
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.failure().description().find("clipboard"), std::string::npos);
  clipboard.clear();
  EXPECT_EQ(clipboard.changeCount(), 0u);
}

TEST(WaylandUnreachableTest, TheVirtualKeyboardFailsAndTriesAgainNextTime) {
  KeySynthVirtualKeyboard keyboard(kNoCompositor);
  for (int i = 0; i < 2; ++i) {
    auto pressed = keyboard.pressPaste();
    ASSERT_FALSE(pressed.ok());
    EXPECT_NE(pressed.failure().description().find("compositor"), std::string::npos);
  }
}

}  // namespace
}  // namespace vuro

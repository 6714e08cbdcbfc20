#include "platform/linux/DesktopPrivacy.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

// Each test runs in its own process, so the settings backend and the schema folders chosen
// here are the ones GLib starts with.
TEST(DesktopPrivacy, ReadsTheDesktopsMicrophoneSwitch) {
  ASSERT_EQ(setenv("GSETTINGS_BACKEND", "memory", 1), 0);
  ASSERT_EQ(DesktopPrivacy::microphoneOff(), std::optional<bool>(false));
  GSettings* settings = g_settings_new("org.gnome.desktop.privacy");
  ASSERT_TRUE(g_settings_set_boolean(settings, "disable-microphone", TRUE));
  EXPECT_EQ(DesktopPrivacy::microphoneOff(), std::optional<bool>(true));
  g_object_unref(settings);
}

TEST(DesktopPrivacy, ADesktopWithoutTheSettingHasNoSwitch) {
  TempHome home;
  ASSERT_EQ(setenv("GSETTINGS_BACKEND", "memory", 1), 0);
  ASSERT_EQ(setenv("XDG_DATA_DIRS", home.path().c_str(), 1), 0);
  ASSERT_EQ(setenv("XDG_DATA_HOME", home.path().c_str(), 1), 0);
  ASSERT_EQ(unsetenv("GSETTINGS_SCHEMA_DIR"), 0);
  EXPECT_EQ(DesktopPrivacy::microphoneOff(), std::nullopt);
}

}  // namespace
}  // namespace vuro::testing

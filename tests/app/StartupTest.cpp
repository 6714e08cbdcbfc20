#include "app/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

// The module is found from the executable's own folder, in a build tree and in an installed
// tree under any prefix.
TEST(DesktopModule, IsFoundBesideTheExecutableOrUnderItsPrefix) {
  struct Case {
    std::string executable;  // under the test's folder
    std::string module;      // where the module lies; empty: nowhere
    std::string found;       // empty: not found
  };
  const std::vector<Case> cases = {
      {"build/vuro", "build/vuro-desktop.so", "build/vuro-desktop.so"},
      {"usr/bin/vuro", "usr/lib/vuro/vuro-desktop.so", "usr/lib/vuro/vuro-desktop.so"},
      {"opt/My Apps/bin/vuro", "opt/My Apps/lib/vuro/vuro-desktop.so", "opt/My Apps/lib/vuro/vuro-desktop.so"},
      {"home/me/.local/bin/vuro", "home/me/.local/lib/vuro/vuro-desktop.so", "home/me/.local/lib/vuro/vuro-desktop.so"},
      // Another prefix's module is not this executable's.
      {"usr/local/bin/vuro", "usr/lib/vuro/vuro-desktop.so", ""},
      {"usr/bin/vuro", "", ""},
  };
  for (const auto& c : cases) {
    testing::TempHome root;
    if (!c.module.empty()) testing::writeText(root.path() / c.module, "module");
    auto found = desktopModule(root.path() / c.executable);
    if (c.found.empty()) {
      ASSERT_FALSE(found.ok()) << c.executable;
      // The message names both places looked at.
      const std::string message = found.failure().description();
      EXPECT_NE(message.find((root.path() / c.executable).parent_path() / "vuro-desktop.so"), std::string::npos) << message;
      EXPECT_NE(message.find("lib/vuro/vuro-desktop.so"), std::string::npos) << message;
    } else {
      ASSERT_TRUE(found.ok()) << c.executable;
      EXPECT_EQ(found.value(), root.path() / c.found);
    }
  }
}

TEST(DesktopModule, AFolderOfThatNameIsNoModule) {
  testing::TempHome root;
  fs::create_directories(root.path() / "usr/bin/vuro-desktop.so");
  testing::writeText(root.path() / "usr/lib/vuro/vuro-desktop.so", "module");
  auto found = desktopModule(root.path() / "usr/bin/vuro");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value(), root.path() / "usr/lib/vuro/vuro-desktop.so");
}

}  // namespace
}  // namespace vuro

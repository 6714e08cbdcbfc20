#include "platform/linux/DeviceIdentityLinux.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "core/Files.h"
#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

TEST(DeviceIdentityLinux, MachineIdBecomesAnUpperCaseUuid) {
  TempHome home;
  auto file = home.path() / "machine-id";
  std::pair<const char*, const char*> rows[] = {
      {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4"},
      {"3d1219c7c4c5404aaa1f6d2a48adfd\n", "unknown"},
      {"3d1219c7-c4c5-404a-aa1f-6d2a48adfda4", "unknown"},
      {"", "unknown"},
  };
  for (const auto& [content, uuid] : rows) {
    ASSERT_TRUE(files::writeAtomically(file, content).ok());
    EXPECT_EQ(DeviceIdentityLinux(file).platformUUID(), uuid) << content;
  }
  EXPECT_EQ(DeviceIdentityLinux(home.path() / "missing").platformUUID(), "unknown");
  // This computer's own file is read by default.
  EXPECT_EQ(DeviceIdentityLinux().platformUUID(), DeviceIdentityLinux("/etc/machine-id").platformUUID());
}

TEST(DeviceIdentityLinux, NamesTheComputerByItsPrettyHostNameElseItsHostName) {
  TempHome home;
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  auto info = home.path() / "machine-info";
  std::pair<const char*, std::string> rows[] = {
      {"PRETTY_HOSTNAME=\"Ann's laptop\"\n", "Ann's laptop"},
      {"CHASSIS=laptop\nPRETTY_HOSTNAME='Desk'\n", "Desk"},
      {"PRETTY_HOSTNAME=Plain\n", "Plain"},
      {"PRETTY_HOSTNAME=\"  \"\n", host},
      {"CHASSIS=laptop\n", host},
  };
  for (const auto& [content, name] : rows) {
    ASSERT_TRUE(files::writeAtomically(info, content).ok());
    EXPECT_EQ(DeviceIdentityLinux(home.path() / "machine-id", info).deviceName(), name) << content;
  }
  EXPECT_EQ(DeviceIdentityLinux(home.path() / "machine-id", home.path() / "missing").deviceName(), host);
}

}  // namespace
}  // namespace vuro::testing

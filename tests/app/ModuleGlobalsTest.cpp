#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Startup.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

// The log's messages without their stamps.
std::vector<std::string> loggedMessages() {
  std::vector<std::string> messages;
  const std::string text = testing::readText(Log::file());
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto line = text.substr(start, end - start);
    messages.push_back(line.substr(line.find(' ') + 1));
  }
  return messages;
}

TEST(ModuleGlobals, TheModuleLogsAndSeesTheServicesOfTheExecutable) {
  testing::TempHome home;
  std::filesystem::create_directories(Log::file().parent_path());
  ManualExecutor executor;
  Services services(executor, testing::testServices());
  auto probe = openModule(VURO_GLOBALS_PROBE, "vuro_probe_main");
  ASSERT_TRUE(probe.ok()) << probe.failure().description();

  Log::write("from the executable");
  std::string program = "probe", line = "from the module";
  char* argv[] = {program.data(), line.data(), nullptr};
  EXPECT_EQ(probe.value().main(2, argv), 0) << "the module sees no services";
  Log::write("from the executable again");
  Log::flush();
  EXPECT_EQ(loggedMessages(), (std::vector<std::string>{"from the executable", "from the module", "from the executable again"}));
}

TEST(ModuleGlobals, AModuleThatCannotBeOpenedIsNamed) {
  struct Case {
    std::filesystem::path module;
    const char* entry;
    std::string named;
  };
  const Case cases[] = {
      {"/nonexistent/vuro-desktop.so", "vuro_desktop_main", "/nonexistent/vuro-desktop.so"},
      {VURO_GLOBALS_PROBE, "vuro_desktop_main", "has no vuro_desktop_main"},
  };
  for (const auto& c : cases) {
    auto entry = openModule(c.module, c.entry);
    ASSERT_FALSE(entry.ok()) << c.module;
    EXPECT_NE(entry.failure().description().find(c.named), std::string::npos) << entry.failure().description();
  }
}

}  // namespace
}  // namespace vuro

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLineMode.h"
#include "app/Startup.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/RunLoopExecutor.h"
#include "mcp/MCPServer.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  // The notes server comes first: it must not touch the settings, the account, the log
  // folder or a display.
  if (argc == 2 && std::strcmp(argv[1], "--mcp") == 0) vuro::MCPServer::run();
  if (argc > 1) {
    // Log lines are lost without their folder, which the log itself never creates.
    (void)vuro::files::createFolders(vuro::paths::logFolder(), std::filesystem::perms::owner_all);
    vuro::RunLoopExecutor loop;
    vuro::Platform platform = vuro::makeLinuxPlatform(loop);
    vuro::Services services(loop, vuro::servicesOptions(platform));
    vuro::CommandLineMode::Environment environment{platform, services, std::cout, std::cerr};
    return vuro::CommandLineMode::run(std::vector<std::string>(argv + 1, argv + argc), environment);
  }
  // No arguments: the desktop application, from its module, found from where this executable
  // really is (a link to it, or a prefix other than the one built for, changes nothing).
  std::error_code error;
  auto module = vuro::desktopModule(std::filesystem::read_symlink("/proc/self/exe", error));
  if (!module.ok()) {
    std::fprintf(stderr, "vuro: the desktop application cannot be loaded: %s\n", module.failure().description().c_str());
    return 2;
  }
  auto entry = vuro::openModule(module.value(), "vuro_desktop_main");
  if (!entry.ok()) {
    std::fprintf(stderr, "vuro: the desktop application cannot be loaded: %s\n", entry.failure().description().c_str());
    return 2;
  }
  return entry.value().main(argc, argv);
}

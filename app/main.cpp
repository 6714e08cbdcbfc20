#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLineMode.h"
#include "mcp/MCPServer.h"

int main(int argc, char** argv) {
  // The notes server comes first: it must not touch the settings, the account or a display.
  if (argc == 2 && std::strcmp(argv[1], "--mcp") == 0) vuro::MCPServer::run();
  if (argc > 1) return vuro::CommandLineMode::run(std::vector<std::string>(argv + 1, argv + argc));
  std::fputs("vuro: the menu-bar application is not built yet\n", stderr);
  return 2;
}

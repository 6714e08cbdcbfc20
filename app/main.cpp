#include <cstdio>
#include <cstring>

#include "mcp/MCPServer.h"

int main(int argc, char** argv) {
  // The notes server comes first: it must not touch the settings, the account or a display.
  if (argc == 2 && std::strcmp(argv[1], "--mcp") == 0) vuro::MCPServer::run();
  std::fputs("vuro: the command-line mode is not built yet\n", stderr);
  return 2;
}

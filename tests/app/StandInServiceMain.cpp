// The stand-in service as a process of its own, for the shell tests of the desktop application.
//   vuro_standin_service DIR PATH=JSON...
// Answers each PATH (relative to /api/v1) with status 200 and that JSON body, prints
// "ready BASE_URL" and then takes one command per line on standard input, until it closes:
//   wait PATH N   waits (10 s at most) for the N-th request to PATH, writes its body to
//                 DIR/PATH.N (a "/" in PATH becomes "-") and answers "ok", or "none" in time
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/StandInService.h"

int main(int argc, char** argv) {
  using vuro::testing::StandInService;
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " DIR PATH=JSON...\n";
    return 2;
  }
  std::string folder = argv[1];
  StandInService service;
  for (int i = 2; i < argc; ++i) {
    std::string rule = argv[i];
    auto equals = rule.find('=');
    if (equals == std::string::npos) {
      std::cerr << "not PATH=JSON: " << rule << "\n";
      return 2;
    }
    service.script(rule.substr(0, equals), StandInService::Reply::json(200, rule.substr(equals + 1)));
  }
  std::cout << "ready " << service.baseURL() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string op, path;
    std::size_t n = 0;
    words >> op >> path >> n;
    if (op != "wait" || path.empty() || n == 0) {
      std::cout << "unknown " << line << std::endl;
      continue;
    }
    if (!service.waitForRequests(path, n)) {
      std::cout << "none" << std::endl;
      continue;
    }
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '-');
    std::ofstream(folder + "/" + name + "." + std::to_string(n), std::ios::binary)
        << service.requests(path)[n - 1].body;
    std::cout << "ok" << std::endl;
  }
  return 0;
}

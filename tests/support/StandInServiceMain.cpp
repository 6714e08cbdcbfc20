// The stand-in service as a process of its own, for the tests that run the real program.
//   vuro_standin_service DIR PATH=JSON...
// Answers each PATH (relative to /api/v1) with status 200 and that JSON body; a PATH given
// more than once answers with its bodies in turn, the last one for every later request.
// Prints "ready BASE_URL", then takes one command per line on standard input until it closes:
//   wait PATH N   waits (10 s at most) for the N-th request to PATH, writes its body to
//                 DIR/PATH.N (a "/" in PATH becomes "-") and answers "ok", or "none" in time
//   requests      prints every request so far, one a line as "PATH BODY" (JSON bodies
//                 compact), then "end"
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StandInService.h"

namespace {

using vuro::testing::StandInService;

void listRequests(const StandInService& service) {
  for (const auto& request : service.requests()) {
    auto json = request.json();
    std::string body = json ? json->dump() : request.body;
    std::replace_if(body.begin(), body.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::cout << request.path << ' ' << body << '\n';
  }
  std::cout << "end" << std::endl;
}

bool waitFor(StandInService& service, const std::string& folder, const std::string& path, std::size_t n) {
  if (!service.waitForRequests(path, n)) return false;
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '-');
  std::ofstream(folder + "/" + name + "." + std::to_string(n), std::ios::binary) << service.requests(path)[n - 1].body;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " DIR PATH=JSON...\n";
    return 2;
  }
  std::string folder = argv[1];
  std::map<std::string, std::vector<StandInService::Reply>> answers;
  for (int i = 2; i < argc; ++i) {
    std::string rule = argv[i];
    auto equals = rule.find('=');
    if (equals == std::string::npos) {
      std::cerr << "not PATH=JSON: " << rule << "\n";
      return 2;
    }
    answers[rule.substr(0, equals)].push_back(StandInService::Reply::json(200, rule.substr(equals + 1)));
  }
  StandInService service;
  for (auto& [path, replies] : answers) service.script(path, std::move(replies));
  std::cout << "ready " << service.baseURL() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string op, path;
    std::size_t n = 0;
    words >> op >> path >> n;
    if (op == "requests") {
      listRequests(service);
    } else if (op == "wait" && !path.empty() && n > 0) {
      std::cout << (waitFor(service, folder, path, n) ? "ok" : "none") << std::endl;
    } else {
      std::cout << "unknown " << line << std::endl;
    }
  }
  return 0;
}

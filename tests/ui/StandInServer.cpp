// vuro_stand_in_server: the stand-in Vuro service as a program of its own, for the tests that
// run the real program. Prints "listening <base URL>" once it accepts connections; answers the
// account, a note's summary, its questions (the first answer, then the second for every later
// one) and the questions across all notes. On each input line "requests" it prints every
// request it has had, one a line as "<path> <body>" (JSON bodies compact), then "end"; it
// exits when its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/StandInService.h"

int main() {
  using vuro::testing::StandInService;
  using Reply = StandInService::Reply;
  StandInService service;
  service.script("account", Reply::json(200, R"({"email":"ann@example.com"})"));
  service.script("notes/summary", Reply::json(200, R"({"title":"Forward plan","summary":"We go forward ten meters."})"));
  service.script("notes/ask", {Reply::json(200, R"({"answer":"You missed the **distance**: ten meters."})"),
                               Reply::json(200, R"({"answer":"Ann owns the budget."})")});
  service.script("notes/ask-all", Reply::json(200, R"({"answer":"You went forward."})"));
  std::printf("listening %s\n", service.baseURL().c_str());
  std::fflush(stdout);

  std::string command;
  while (std::getline(std::cin, command)) {
    if (command != "requests") continue;
    for (const auto& request : service.requests()) {
      auto json = request.json();
      std::string body = json ? json->dump() : request.body;
      for (auto& c : body) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      std::printf("%s %s\n", request.path.c_str(), body.c_str());
    }
    std::printf("end\n");
    std::fflush(stdout);
  }
  return 0;
}

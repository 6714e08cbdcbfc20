#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Note.h"
#include "mcp/MCPServer.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

// MCPServer::run() in a child process, with pipes for its three standard streams.
struct ServerProcess {
  pid_t pid = -1;
  int input = -1, output = -1, errors = -1;

  // beforeRun runs in the child just before the server starts.
  explicit ServerProcess(void (*beforeRun)() = nullptr) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (beforeRun) beforeRun();
      MCPServer::run();
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input = in[1];
    output = out[0];
    errors = err[0];
  }

  void send(const std::string& text) const {
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  static std::string drain(int fd) {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return all;
  }
  // Ends the input and waits: the exit status, or 1000 + the signal that killed it.
  int finish() {
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
};

TEST(ServerProcess, AnnouncesTheFolderAndExitsCleanlyAtEndOfInput) {
  testing::TempHome home;
  ServerProcess server;
  ASSERT_GT(server.pid, 0);
  EXPECT_EQ(server.finish(), 0);
  EXPECT_EQ(ServerProcess::drain(server.output), "");
  EXPECT_EQ(ServerProcess::drain(server.errors), "vuro mcp: serving " + Note::folder().string() + "\n");
}

TEST(ServerProcess, AnswersEveryLineInOrderAndOnlyOnStandardOutput) {
  testing::TempHome home;
  ServerProcess server;
  ASSERT_GT(server.pid, 0);
  server.send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}\n");
  server.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n\n");
  server.send("{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"list_notes\"}}\nnot json\n");
  server.send("{\"id\":3,\"method\":\"ping\"}");  // the last line needs no line feed
  EXPECT_EQ(server.finish(), 0);
  std::string out = ServerProcess::drain(server.output);
  std::vector<Json> replies;
  for (std::size_t start = 0, nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    replies.push_back(Json::parse(out.substr(start, nl - start)));
  ASSERT_EQ(replies.size(), 4u) << out;
  EXPECT_EQ(replies[0]["result"]["serverInfo"]["name"], "vuro");
  EXPECT_EQ(replies[1]["result"]["isError"], false);
  EXPECT_EQ(replies[2]["error"]["code"], -32700);
  EXPECT_EQ(replies[3]["id"], 3);
  EXPECT_EQ(ServerProcess::drain(server.errors), "vuro mcp: serving " + Note::folder().string() + "\n");
}

TEST(ServerProcess, OtherWritesToStandardOutputNeverReachTheClient) {
  testing::TempHome home;
  // Code that prints while the server runs (here at exit) must not corrupt the protocol stream.
  ServerProcess server([] {
    std::atexit([] {
      std::printf("stray line\n");
      std::fflush(stdout);
      (void)!write(1, "raw\n", 4);
    });
  });
  ASSERT_GT(server.pid, 0);
  server.send("{\"id\":1,\"method\":\"ping\"}\n");
  EXPECT_EQ(server.finish(), 0);
  EXPECT_EQ(ServerProcess::drain(server.output), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  ServerProcess::drain(server.errors);
}

TEST(ServerProcess, SurvivesAClientThatClosedItsEnd) {
  testing::TempHome home;
  ServerProcess server;
  ASSERT_GT(server.pid, 0);
  close(server.output);
  for (int i = 0; i < 200; ++i) server.send("{\"id\":" + std::to_string(i) + ",\"method\":\"tools/list\"}\n");
  EXPECT_EQ(server.finish(), 0);  // not 1000 + SIGPIPE
  ServerProcess::drain(server.errors);
}

}  // namespace
}  // namespace vuro

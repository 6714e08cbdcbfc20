#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/support/Async.h"

extern char** environ;

namespace vuro::testing {

int loadEnvironmentFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return -1;
  std::string line;
  int found = 0;
  while (std::getline(file, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
    ++found;
  }
  return found;
}

pid_t spawnProcess(const std::vector<std::string>& args, int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void endProcess(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!waitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(1))) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

LineProcess::LineProcess(const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) return;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  m_pid = spawnProcess(args, toChild[0], fromChild[1], -1);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  m_in = toChild[1];
  m_out = fromChild[0];
}

LineProcess::~LineProcess() {
  if (m_in >= 0) ::close(m_in);
  endProcess(m_pid);
  if (m_out >= 0) ::close(m_out);
}

std::optional<std::string> LineProcess::line(const std::function<void()>& pump) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    auto newline = m_buffer.find('\n');
    if (newline != std::string::npos) {
      std::string out = m_buffer.substr(0, newline);
      m_buffer.erase(0, newline + 1);
      return out;
    }
    if (pump) pump();
    pollfd fd{m_out, POLLIN, 0};
    if (::poll(&fd, 1, pump ? 2 : 100) > 0) {
      char chunk[4096];
      ssize_t n = ::read(m_out, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  return std::nullopt;
}

std::optional<std::string> LineProcess::send(const std::string& command, const std::function<void()>& pump) {
  std::string text = command + "\n";
  if (::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
  return line(pump);
}

}  // namespace vuro::testing

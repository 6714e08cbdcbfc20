#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Programs the tests start beside themselves: a test window, a tool, a session's helper.
namespace vuro::testing {

// Sets every NAME=value line of a session fixture's environment file; the number set, or -1
// when the file is missing (the fixture did not run).
int loadEnvironmentFile(const std::string& path);

// Starts `args` (the program found on PATH unless given as a path) with the given descriptors
// as its standard input, output and error (-1 keeps the test's); -1 when it could not start.
pid_t spawnProcess(const std::vector<std::string>& args, int in = -1, int out = -1, int err = -1);

// Asks the process to end, then ends it after a second; reaps it and sets `pid` to -1.
void endProcess(pid_t& pid);

// A program spoken to line by line on its standard input and output (a test window): ended
// with endProcess when it goes.
class LineProcess {
 public:
  explicit LineProcess(const std::vector<std::string>& args);
  ~LineProcess();
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  // Its next line, or nullopt after 10 s or at its end. `pump` runs while waiting (the
  // program may be asking the test for the clipboard).
  std::optional<std::string> line(const std::function<void()>& pump = {});
  // One command; its answer line.
  std::optional<std::string> send(const std::string& command, const std::function<void()>& pump = {});

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_buffer;
};

}  // namespace vuro::testing

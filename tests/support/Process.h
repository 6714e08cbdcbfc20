#pragma once
#include <sys/types.h>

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

}  // namespace vuro::testing

#pragma once
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Services.h"
#include "platform/Platform.h"

namespace vuro {

// One transcription, clean-up or command from the command line, printed with the time each
// step took. No window, no key monitor, no pasteboard, no log, no history.
class CommandLineMode {
 public:
  struct Arguments {
    std::map<std::string, std::string> values;  // option name with its hyphens -> value
    std::set<std::string> flags;                // only "--raw" and "--cloud"
    bool operator==(const Arguments&) const = default;
  };

  // What a job reaches: on-device speech and audio files of the platform, the service
  // through the services' clients, and the two output streams.
  struct Environment {
    Platform& platform;
    Services& services;
    std::ostream& out;
    std::ostream& err;
  };

  static const std::string& usage();
  // A usage error is recorded as "--help" in the values.
  static Arguments parse(const std::vector<std::string>& arguments);
  static bool hasJob(const Arguments& arguments);

  // The arguments without the program path; the exit status: 0 done, 1 failed, 2 usage.
  // "--mcp" alone serves the notes and never returns.
  static int run(const std::vector<std::string>& arguments, Environment& environment);

 private:
  static int job(const Arguments& arguments, Environment& environment);
};

}  // namespace vuro

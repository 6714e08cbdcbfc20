#pragma once
#include <string>
#include <vector>

#include "core/Result.h"

namespace vuro {

// Opens links and the desktop's settings programs. Neither ever goes through a shell.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands an http, https or mailto URL to the desktop's default handler; any other scheme
  // is refused without starting anything.
  virtual Result<void> openUrl(std::string url) = 0;
  // Starts the first of the programs that is installed, each with its own argument list
  // (program first); a failure when none is.
  virtual Result<void> openProgram(std::vector<std::vector<std::string>> candidates) = 0;
};

}  // namespace vuro

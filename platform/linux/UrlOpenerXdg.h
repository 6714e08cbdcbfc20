#pragma once
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace vuro {

// Links through xdg-open, settings panes as programs; each child is started with an argument
// list (posix_spawn, no shell) and reaped on a thread of its own.
class UrlOpenerXdg final : public UrlOpener {
 public:
  Result<void> openUrl(std::string url) override;
  Result<void> openProgram(std::vector<std::vector<std::string>> candidates) override;

  // The URL's scheme is http, https or mailto (any case) and it holds no control character.
  static bool openable(const std::string& url);
  // The program's path through PATH (or as given when it holds a "/"); empty when missing.
  static std::string find(const std::string& program);
};

}  // namespace vuro

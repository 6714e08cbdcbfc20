#pragma once
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace vuro {

// Records what would have been opened; starts nothing.
class FakeUrlOpener final : public UrlOpener {
 public:
  Result<void> openUrl(std::string url) override {
    urls.push_back(std::move(url));
    return {};
  }
  Result<void> openProgram(std::vector<std::vector<std::string>> candidates) override {
    programs.push_back(std::move(candidates));
    if (noProgram) return Failure::system("None of the settings programs is installed");
    return {};
  }

  std::vector<std::string> urls;
  std::vector<std::vector<std::vector<std::string>>> programs;
  bool noProgram = false;  // a desktop with none of the programs installed
};

}  // namespace vuro

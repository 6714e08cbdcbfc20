#pragma once
#include <optional>
#include <string>

namespace vuro {

// What the service is told about the focused app and field. The dictation layer's
// snapshot converts to it, so core needs nothing from above.
struct FocusFields {
  std::string appName;
  std::string bundleID;
  std::optional<std::string> windowTitle;
  std::optional<std::string> role;
  std::optional<std::string> label;
  std::optional<std::string> textBefore;
  std::optional<std::string> selectedText;
  std::optional<std::string> textAfter;
  bool isSecure = false;

  bool operator==(const FocusFields&) const = default;
};

}  // namespace vuro

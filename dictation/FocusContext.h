#pragma once
#include <optional>
#include <string>

#include "core/FocusFields.h"

namespace vuro {

// A snapshot of the focused field, copied freely; holds nothing of the application it
// came from. Positions and lengths are UTF-16 code units, as the accessibility layer counts.
struct FocusContext {
  static constexpr int kTextBefore = 1500;
  static constexpr int kTextAfter = 300;
  static constexpr int kCommandSelectionLimit = 6000;
  static constexpr int kDictationSelectionLimit = 2000;

  std::string appName;
  std::string bundleID;
  std::optional<std::string> windowTitle;
  std::optional<std::string> role;
  std::optional<std::string> label;
  std::optional<std::string> textBefore;
  std::optional<std::string> selectedText;  // cut to the caller's limit; absent for a bare cursor
  std::optional<std::string> textAfter;
  bool isSecure = false;
  bool isSelectionCut = false;  // the selection is longer than the limit it was taken with

  // What the service is told: everything but the cut flag.
  FocusFields fields() const;

  bool operator==(const FocusContext&) const = default;
};

}  // namespace vuro

#pragma once
#include <optional>
#include <string>

#include "core/Result.h"
#include "dictation/FocusContext.h"

namespace vuro {

// Whether a voice command may rewrite what a snapshot holds selected.
class Rewrite {
 public:
  // The selection as it stands (untrimmed), or why there is nothing to rewrite.
  static Result<std::string> selection(const std::optional<FocusContext>& context);
};

}  // namespace vuro

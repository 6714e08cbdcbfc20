#pragma once
#include <filesystem>

#include "core/Config.h"
#include "core/async/Task.h"
#include "dictation/SessionResult.h"

namespace vuro {

// A voice command: the selection rewritten by the service, put back in place only while the
// same text is still selected in the same application.
class CommandResult {
 public:
  explicit CommandResult(ResultContext context) : m_context(context) {}

  Task<void> rewrite(SessionFocus field, std::filesystem::path audio, Config config, TimePoint start);

 private:
  ResultContext m_context;
};

}  // namespace vuro

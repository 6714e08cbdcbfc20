#pragma once
#include <filesystem>

#include "core/Config.h"
#include "core/async/Task.h"
#include "dictation/SessionResult.h"

namespace vuro {

// A recording for the service: sent and pasted as it answers, typed as heard when only the
// clean-up failed, kept for a retry when the service could not be reached. A password
// field's recording is recognized on this computer instead and never uploaded.
class ServiceResult {
 public:
  explicit ServiceResult(ResultContext context) : m_context(context) {}

  Task<void> send(std::filesystem::path audio, SessionFocus field, Config config, TimePoint start);

 private:
  ResultContext m_context;
};

}  // namespace vuro

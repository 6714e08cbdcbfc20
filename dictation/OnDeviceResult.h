#pragma once
#include <memory>

#include "core/Config.h"
#include "core/async/Task.h"
#include "dictation/SessionResult.h"

namespace vuro {
class LiveDictation;

// A dictation recognized on this computer: cleaned up by the service when signed in, then
// pasted, kept and logged.
class OnDeviceResult {
 public:
  explicit OnDeviceResult(ResultContext context) : m_context(context) {}

  Task<void> finish(std::shared_ptr<LiveDictation> live, Config config, FocusTask focus, TimePoint start);

 private:
  ResultContext m_context;
  bool m_toldToSignIn = false;  // the sign-in note is shown once a run
};

}  // namespace vuro

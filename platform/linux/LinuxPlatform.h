#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"

namespace vuro {

// The real backends of this computer. Answers of the asynchronous ones arrive on `executor`.
Platform makeLinuxPlatform(Executor& executor);

}  // namespace vuro

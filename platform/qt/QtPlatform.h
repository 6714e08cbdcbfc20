#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"

namespace vuro {

// The desktop application's part of the platform: puts the backends whose facility is Qt (the
// clipboard, desktop notifications, the tray host) into a platform made by makeLinuxPlatform(). Call it on the
// main thread once the QGuiApplication exists; `executor` runs on Qt's event loop.
void useQtFacilities(Platform& platform, Executor& executor);

}  // namespace vuro

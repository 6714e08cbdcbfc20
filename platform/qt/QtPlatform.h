#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"

namespace vuro {

// Puts the Qt clipboard into the platform. Call it on the main thread once the
// QGuiApplication exists.
void useQtClipboard(Platform& platform);

// Puts the desktop notifications over QtDBus into the platform, in place of the backend
// without a server. `executor` runs on Qt's event loop; call it once the Qt application exists.
void useQtNotifications(Platform& platform, Executor& executor);

}  // namespace vuro

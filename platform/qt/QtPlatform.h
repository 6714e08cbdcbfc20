#pragma once
#include "platform/Platform.h"

namespace vuro {

// Puts the Qt clipboard into the platform. Call it on the main thread once the
// QGuiApplication exists.
void useQtClipboard(Platform& platform);

}  // namespace vuro

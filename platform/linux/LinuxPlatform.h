#pragma once
#include "core/async/Executor.h"
#include "platform/Platform.h"

namespace vuro {

// Which kind of desktop session the program runs in; the keys, the paste and the clipboard
// have backends of their own for each.
enum class DesktopSession { x11, wayland };

// Wayland when the session says so (XDG_SESSION_TYPE) or a compositor's socket is named.
DesktopSession desktopSession();

// The real backends of this computer. Answers of the asynchronous ones arrive on `executor`.
Platform makeLinuxPlatform(Executor& executor);
Platform makeLinuxPlatform(Executor& executor, DesktopSession session);

}  // namespace vuro

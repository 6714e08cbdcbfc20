#pragma once
#include "platform/TrayHost.h"

namespace vuro {

// Where nothing watches for a tray (the command line, before the desktop application's Qt is
// up): never present.
class TrayHostUnavailable final : public TrayHost {};

}  // namespace vuro

#pragma once
#include "platform/TrayHost.h"

namespace vuro {

// A tray host a test brings and takes away with present.set().
class FakeTrayHost final : public TrayHost {};

}  // namespace vuro

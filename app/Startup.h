#pragma once
#include "core/Services.h"
#include "platform/Platform.h"

namespace vuro {

// The services' options for a run on `platform`: the computer as its device identity knows it.
Services::Options servicesOptions(const Platform& platform);

}  // namespace vuro

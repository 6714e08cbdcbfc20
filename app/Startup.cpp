#include "app/Startup.h"

namespace vuro {

Services::Options servicesOptions(const Platform& platform) {
  Services::Options options;
  options.device = {ServerClient::deviceIDFor(platform.device->platformUUID()), platform.device->deviceName()};
  return options;
}

}  // namespace vuro

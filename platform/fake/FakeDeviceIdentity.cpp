#include "platform/fake/FakeDeviceIdentity.h"

namespace vuro {

std::string FakeDeviceIdentity::platformUUID() const { return uuid; }
std::string FakeDeviceIdentity::deviceName() const { return name; }

}  // namespace vuro

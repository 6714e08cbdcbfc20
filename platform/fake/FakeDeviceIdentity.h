#pragma once
#include <string>

#include "platform/DeviceIdentity.h"

namespace vuro {

// A computer whose identifier and name the test chooses.
class FakeDeviceIdentity final : public DeviceIdentity {
 public:
  std::string uuid = "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4";
  std::string name = "Test computer";

  std::string platformUUID() const override;
  std::string deviceName() const override;
};

}  // namespace vuro

#pragma once
#include <string>

namespace vuro {

// What this computer is called and which one it is, as the sign-in tells the service.
class DeviceIdentity {
 public:
  virtual ~DeviceIdentity() = default;
  // The machine's identifier as an upper-case 8-4-4-4-12 UUID; "unknown" when it cannot be read.
  virtual std::string platformUUID() const = 0;
  // The user-visible name of this computer.
  virtual std::string deviceName() const = 0;
};

}  // namespace vuro

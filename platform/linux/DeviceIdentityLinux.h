#pragma once
#include <filesystem>

#include "platform/DeviceIdentity.h"

namespace vuro {

// systemd's files: the machine id, and the pretty host name before the kernel's host name.
class DeviceIdentityLinux final : public DeviceIdentity {
 public:
  explicit DeviceIdentityLinux(std::filesystem::path machineIdFile = "/etc/machine-id",
                               std::filesystem::path machineInfoFile = "/etc/machine-info");

  std::string platformUUID() const override;
  std::string deviceName() const override;

 private:
  std::filesystem::path m_machineIdFile;
  std::filesystem::path m_machineInfoFile;
};

}  // namespace vuro
